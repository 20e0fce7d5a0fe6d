<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Activity</name>
    <message>
        <source>Export activity</source>
        <translation>Aktivität exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Activity exported to </source>
        <translation>Aktivität exportiert nach </translation>
    </message>
    <message>
        <source>The activity could not be exported to </source>
        <translation>Die Aktivität konnte nicht exportiert werden nach </translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Waiting for the connection</source>
        <translation>Wartet auf die Verbindung</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>X asked to sign in</source>
        <translation>X verlangte eine Anmeldung</translation>
    </message>
    <message>
        <source>Unknown page layout</source>
        <translation>Unbekanntes Seitenlayout</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>Declined</source>
        <translation>Nicht angenommen</translation>
    </message>
    <message>
        <source>Not sent</source>
        <translation>Nicht gesendet</translation>
    </message>
    <message>
        <source>What the node did with your X account and your connection, newest first. Kept on this computer only.</source>
        <translation>Was der Node mit deinem X-Konto und deiner Verbindung getan hat, das Neueste zuerst. Nur auf diesem Computer gespeichert.</translation>
    </message>
    <message>
        <source>No activity yet</source>
        <translation>Noch keine Aktivität</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Datensätze</translation>
    </message>
    <message>
        <source>Reward</source>
        <translation>Belohnung</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>Clear activity</source>
        <translation>Aktivität löschen</translation>
    </message>
    <message>
        <source>Confirm clear</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>Rows per page:</source>
        <translation>Zeilen pro Seite:</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Post</source>
        <translation>Beitrag</translation>
    </message>
    <message>
        <source>Follow list</source>
        <translation>Folgeliste</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Rows per page</source>
        <translation>Zeilen pro Seite</translation>
    </message>
    <message>
        <source>Activity table</source>
        <translation>Aktivitätstabelle</translation>
    </message>
</context>
<context>
    <name>Dashboard</name>
    <message>
        <source>Total Balance</source>
        <translation>Gesamtguthaben</translation>
    </message>
    <message>
        <source>Today&apos;s Earnings</source>
        <translation>Heutige Einnahmen</translation>
    </message>
    <message>
        <source>Uptime: </source>
        <translation>Laufzeit: </translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinde...</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Connection Status</source>
        <translation>Verbindungsstatus</translation>
    </message>
    <message>
        <source>Network Quality: </source>
        <translation>Netzqualität: </translation>
    </message>
    <message>
        <source>Ping: </source>
        <translation>Ping: </translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Guthaben</translation>
    </message>
    <message>
        <source>Reward Statistics</source>
        <translation>Belohnungsstatistik</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>This graph shows the total sum of node participation and referral and mission rewards.</source>
        <translation>Diese Grafik zeigt die Gesamtsumme der Belohnungen für Node-Teilnahme, Empfehlungen und Missionen.</translation>
    </message>
    <message>
        <source>Reward chart</source>
        <translation>Belohnungsdiagramm</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Paused %1. New jobs are declined until that changes.</source>
        <translation>Pausiert %1. Neue Aufträge werden abgelehnt, bis sich das ändert.</translation>
    </message>
    <message>
        <source>Uptime Earnings</source>
        <translation>Laufzeit-Einnahmen</translation>
    </message>
    <message>
        <source>Task Earnings</source>
        <translation>Auftrags-Einnahmen</translation>
    </message>
    <message>
        <source>
Total</source>
        <translation>
Gesamt</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source> points</source>
        <translation> Punkte</translation>
    </message>
    <message>
        <source>Points earned per day, %1 days</source>
        <translation>Verdiente Punkte pro Tag, %1 Tage</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>day</source>
        <comment>uptime: 1 day</comment>
        <translation>Tag</translation>
    </message>
    <message>
        <source>days</source>
        <comment>uptime: 2 days</comment>
        <translation>Tage</translation>
    </message>
    <message>
        <source>hr</source>
        <comment>uptime: 1 hour</comment>
        <translation>Std.</translation>
    </message>
    <message>
        <source>hrs</source>
        <comment>uptime: 2 hours</comment>
        <translation>Std.</translation>
    </message>
    <message>
        <source>min</source>
        <comment>uptime: 1 minute</comment>
        <translation>Min.</translation>
    </message>
    <message>
        <source>mins</source>
        <comment>uptime: 2 minutes</comment>
        <translation>Min.</translation>
    </message>
    <message>
        <source>H:%1 M:%2</source>
        <comment>uptime: hours and minutes</comment>
        <translation>S:%1 M:%2</translation>
    </message>
    <message>
        <source>D:%1 H:%2 M:%3</source>
        <comment>uptime: days, hours and minutes</comment>
        <translation>T:%1 S:%2 M:%3</translation>
    </message>
    <message>
        <source>No rewards yet</source>
        <translation>Noch keine Belohnungen</translation>
    </message>
    <message>
        <source>Offline: %1. The node tries again on its own.</source>
        <translation>Offline: %1. Der Node versucht es von selbst erneut.</translation>
    </message>
    <message>
        <source>Proxy: </source>
        <translation>Proxy: </translation>
    </message>
    <message>
        <source>Paused: %1. New jobs are declined until that changes.</source>
        <translation>Pausiert: %1. Neue Aufträge werden abgelehnt, bis sich das ändert.</translation>
    </message>
</context>
<context>
    <name>DataFolder</name>
    <message>
        <source>The data folder is in use</source>
        <translation>Der Datenordner wird schon verwendet</translation>
    </message>
    <message>
        <source>Another node (process %1) is running on the data folder %2.</source>
        <translation>Ein anderer Node (Prozess %1) läuft mit dem Datenordner %2.</translation>
    </message>
    <message>
        <source>Another node is running on the data folder %1.</source>
        <translation>Ein anderer Node läuft mit dem Datenordner %1.</translation>
    </message>
    <message>
        <source>Only one node can use a data folder. Stop the other node first (a headless node stops with &quot;quenlonetwork drain&quot;), or start this app with a data folder of its own (XDG_DATA_HOME).</source>
        <translation>Einen Datenordner kann nur ein Node verwenden. Beende zuerst den anderen Node (ein Headless-Node endet mit „quenlonetwork drain“) oder starte diese App mit einem eigenen Datenordner (XDG_DATA_HOME).</translation>
    </message>
    <message>
        <source>The data folder cannot be used</source>
        <translation>Der Datenordner kann nicht verwendet werden</translation>
    </message>
    <message>
        <source>The data folder %1 cannot be locked: %2.</source>
        <translation>Der Datenordner %1 kann nicht gesperrt werden: %2.</translation>
    </message>
    <message>
        <source>Check that the folder can be written, or start this app with a data folder of its own (XDG_DATA_HOME).</source>
        <translation>Prüfe, ob in den Ordner geschrieben werden kann, oder starte diese App mit einem eigenen Datenordner (XDG_DATA_HOME).</translation>
    </message>
</context>
<context>
    <name>Node</name>
    <message>
        <source>Sign in again to switch the node on: no signed-in account was found.</source>
        <translation>Melde dich erneut an, um den Node einzuschalten: Es wurde kein angemeldetes Konto gefunden.</translation>
    </message>
    <message>
        <source>Retrying WebSocket connection in %1 seconds... (attempt %2)</source>
        <translation>Neuer Verbindungsversuch in %1 Sekunden... (Versuch %2)</translation>
    </message>
    <message>
        <source>Your X session on this computer has ended. Sign in to X again to keep earning.</source>
        <translation>Deine X-Sitzung auf diesem Computer ist abgelaufen. Melde dich erneut bei X an, um weiter zu verdienen.</translation>
    </message>
</context>
<context>
    <name>Notifications</name>
    <message>
        <source>Open Quenlo Network</source>
        <translation>Quenlo Network öffnen</translation>
    </message>
    <message>
        <source>Your X session has ended</source>
        <translation>Deine X-Sitzung ist beendet</translation>
    </message>
    <message>
        <source>Sign in to X</source>
        <translation>Bei X anmelden</translation>
    </message>
    <message>
        <source>The node paused</source>
        <translation>Der Node pausiert</translation>
    </message>
    <message>
        <source>Open activity</source>
        <translation>Aktivität öffnen</translation>
    </message>
    <message>
        <source>The node resumed</source>
        <translation>Der Node arbeitet wieder</translation>
    </message>
    <message>
        <source>The limit no longer holds: the node takes jobs again.</source>
        <translation>Die Grenze gilt nicht mehr: Der Node nimmt wieder Aufträge an.</translation>
    </message>
    <message>
        <source>The node is back online</source>
        <translation>Der Node ist wieder online</translation>
    </message>
    <message>
        <source>The job channel is open again: the node takes jobs.</source>
        <translation>Der Auftragskanal ist wieder offen: Der Node nimmt Aufträge an.</translation>
    </message>
    <message>
        <source>The job channel is down. The node tries again on its own.</source>
        <translation>Der Auftragskanal ist unterbrochen. Der Node versucht es von selbst erneut.</translation>
    </message>
    <message>
        <source>The node has been offline for 10 minutes</source>
        <translation>Der Node ist seit 10 Minuten offline</translation>
    </message>
    <message>
        <source>You were signed out</source>
        <translation>Du wurdest abgemeldet</translation>
    </message>
    <message>
        <source>The network no longer accepts this session. Sign in again to keep earning.</source>
        <translation>Das Netzwerk akzeptiert diese Sitzung nicht mehr. Melde dich erneut an, um weiter zu verdienen.</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>The node starts in the tray when you log in.</source>
        <translation>Der Node startet im Infobereich, wenn du dich anmeldest.</translation>
    </message>
    <message>
        <source>The node starts when you log in.</source>
        <translation>Der Node startet, wenn du dich anmeldest.</translation>
    </message>
    <message>
        <source>Could not change the start at login</source>
        <translation>Der Start bei der Anmeldung konnte nicht geändert werden</translation>
    </message>
    <message>
        <source>Keep running in the tray when the window is closed</source>
        <translation>Im Infobereich weiterlaufen, wenn das Fenster geschlossen wird</translation>
    </message>
    <message>
        <source>The node keeps working; quit from the tray menu.</source>
        <translation>Der Node arbeitet weiter; beenden über das Menü im Infobereich.</translation>
    </message>
    <message>
        <source>Switch the node on at start</source>
        <translation>Node beim Start einschalten</translation>
    </message>
    <message>
        <source>When you left it on, the node is switched on again the next time the app starts.</source>
        <translation>Wenn du ihn eingeschaltet gelassen hast, wird der Node beim nächsten Start der App wieder eingeschaltet.</translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Grenzen</translation>
    </message>
    <message>
        <source>Pause on battery power</source>
        <translation>Im Akkubetrieb pausieren</translation>
    </message>
    <message>
        <source>The node stays connected but declines jobs while the computer runs on battery.</source>
        <translation>Der Node bleibt verbunden, lehnt aber Aufträge ab, solange der Computer im Akkubetrieb läuft.</translation>
    </message>
    <message>
        <source>Pause on a metered connection</source>
        <translation>Bei getakteter Verbindung pausieren</translation>
    </message>
    <message>
        <source>The node declines jobs while the network is metered, such as a phone&apos;s hotspot.</source>
        <translation>Der Node lehnt Aufträge ab, solange das Netz getaktet ist, etwa der Hotspot eines Telefons.</translation>
    </message>
    <message>
        <source>Job windows at once</source>
        <translation>Auftragsfenster gleichzeitig</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>More windows finish more jobs, and use more memory and data. Further jobs wait their turn.</source>
        <translation>Mehr Fenster erledigen mehr Aufträge und brauchen mehr Speicher und Daten. Weitere Aufträge warten, bis sie an der Reihe sind.</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Reward History</source>
        <translation>Belohnungsverlauf</translation>
    </message>
    <message>
        <source>Referral Program</source>
        <translation>Empfehlungsprogramm</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>X session ended</source>
        <translation>X-Sitzung beendet</translation>
    </message>
    <message>
        <source>When X signs this computer out, with a way to sign in again.</source>
        <translation>Wenn X diesen Computer abmeldet, mit der Möglichkeit, sich erneut anzumelden.</translation>
    </message>
    <message>
        <source>Signed out</source>
        <translation>Abgemeldet</translation>
    </message>
    <message>
        <source>When the network no longer accepts this session.</source>
        <translation>Wenn das Netzwerk diese Sitzung nicht mehr akzeptiert.</translation>
    </message>
    <message>
        <source>Paused and resumed by a limit</source>
        <translation>Durch eine Grenze pausiert und fortgesetzt</translation>
    </message>
    <message>
        <source>When one of your limits pauses the node, and when it takes jobs again.</source>
        <translation>Wenn eine deiner Grenzen den Node pausiert und wenn er wieder Aufträge annimmt.</translation>
    </message>
    <message>
        <source>Offline for a long while</source>
        <translation>Länger offline</translation>
    </message>
    <message>
        <source>When the node has been offline for 10 minutes, and when it is back.</source>
        <translation>Wenn der Node 10 Minuten offline war und wenn er wieder da ist.</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>Every connection of the node goes this way. When the proxy fails, the node waits for it and never connects directly.</source>
        <translation>Jede Verbindung des Nodes nimmt diesen Weg. Fällt der Proxy aus, wartet der Node auf ihn und verbindet sich nie direkt.</translation>
    </message>
    <message>
        <source>System proxy</source>
        <translation>System-Proxy</translation>
    </message>
    <message>
        <source>No proxy</source>
        <translation>Kein Proxy</translation>
    </message>
    <message>
        <source>HTTP(S) proxy</source>
        <translation>HTTP(S)-Proxy</translation>
    </message>
    <message>
        <source>SOCKS5 proxy</source>
        <translation>SOCKS5-Proxy</translation>
    </message>
    <message>
        <source>Host name or address</source>
        <translation>Hostname oder Adresse</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>User (optional)</source>
        <translation>Benutzer (optional)</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Passwort (optional)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>In use: %1</source>
        <translation>In Verwendung: %1</translation>
    </message>
</context>
<context>
    <name>Proxy</name>
    <message>
        <source>Enter the proxy&apos;s host name or address.</source>
        <translation>Gib den Hostnamen oder die Adresse des Proxys ein.</translation>
    </message>
    <message>
        <source>The proxy&apos;s host name is not valid.</source>
        <translation>Der Hostname des Proxys ist ungültig.</translation>
    </message>
    <message>
        <source>Enter the proxy&apos;s port, a number from 1 to 65535.</source>
        <translation>Gib den Port des Proxys ein, eine Zahl von 1 bis 65535.</translation>
    </message>
    <message>
        <source>A password needs a user name.</source>
        <translation>Ein Passwort braucht einen Benutzernamen.</translation>
    </message>
    <message>
        <source>The user name may not contain a colon.</source>
        <translation>Der Benutzername darf keinen Doppelpunkt enthalten.</translation>
    </message>
    <message>
        <source>No proxy</source>
        <translation>Kein Proxy</translation>
    </message>
    <message>
        <source>The proxy setting cannot be used</source>
        <translation>Die Proxy-Einstellung ist nicht verwendbar</translation>
    </message>
    <message>
        <source>HTTP proxy %1</source>
        <translation>HTTP-Proxy %1</translation>
    </message>
    <message>
        <source>SOCKS5 proxy %1</source>
        <translation>SOCKS5-Proxy %1</translation>
    </message>
    <message>
        <source> (login %1)</source>
        <translation> (Anmeldung %1)</translation>
    </message>
    <message>
        <source>The password could not be kept in the keychain. Nothing was changed.</source>
        <translation>Das Passwort konnte nicht im Schlüsselbund gespeichert werden. Es wurde nichts geändert.</translation>
    </message>
</context>
<context>
    <name>Reasons</name>
    <message>
        <source>too many jobs at once</source>
        <translation>zu viele Aufträge auf einmal</translation>
    </message>
    <message>
        <source>the job waited for a window past its deadline</source>
        <translation>der Auftrag wartete über seine Frist hinaus auf ein Fenster</translation>
    </message>
    <message>
        <source>the job ran past its deadline</source>
        <translation>der Auftrag lief über seine Frist hinaus</translation>
    </message>
    <message>
        <source>scheme not allowed</source>
        <translation>Schema nicht erlaubt</translation>
    </message>
    <message>
        <source>private address</source>
        <translation>private Adresse</translation>
    </message>
    <message>
        <source>address of this computer&apos;s network</source>
        <translation>Adresse im Netz dieses Computers</translation>
    </message>
    <message>
        <source>the page answered with HTTP status %1</source>
        <translation>die Seite antwortete mit dem HTTP-Status %1</translation>
    </message>
    <message>
        <source>not an address of X</source>
        <translation>keine Adresse von X</translation>
    </message>
    <message>
        <source>the page left X</source>
        <translation>die Seite hat X verlassen</translation>
    </message>
    <message>
        <source>the browser&apos;s sandbox cannot run on this computer</source>
        <translation>die Sandbox des Browsers kann auf diesem Computer nicht laufen</translation>
    </message>
    <message>
        <source>private host name</source>
        <translation>privater Hostname</translation>
    </message>
    <message>
        <source>invalid address</source>
        <translation>ungültige Adresse</translation>
    </message>
    <message>
        <source>host not found</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>the window is closed</source>
        <translation>das Fenster ist geschlossen</translation>
    </message>
    <message>
        <source>the page returned an unexpected value</source>
        <translation>die Seite gab einen unerwarteten Wert zurück</translation>
    </message>
    <message>
        <source>the page&apos;s renderer ended before it answered</source>
        <translation>der Renderer der Seite endete vor seiner Antwort</translation>
    </message>
    <message>
        <source>the page gave no answer within %1 s</source>
        <translation>die Seite antwortete nicht innerhalb von %1 s</translation>
    </message>
    <message>
        <source>the page was still working on its answer after %1 s</source>
        <translation>die Seite arbeitete nach %1 s noch an ihrer Antwort</translation>
    </message>
    <message>
        <source>download not allowed</source>
        <translation>Download nicht erlaubt</translation>
    </message>
    <message>
        <source>new window not allowed</source>
        <translation>neues Fenster nicht erlaubt</translation>
    </message>
    <message>
        <source>permission not allowed</source>
        <translation>Berechtigung nicht erlaubt</translation>
    </message>
    <message>
        <source>certificate error</source>
        <translation>Zertifikatsfehler</translation>
    </message>
    <message>
        <source>sign-in prompt not allowed</source>
        <translation>Anmeldeaufforderung nicht erlaubt</translation>
    </message>
    <message>
        <source>file chooser not allowed</source>
        <translation>Dateiauswahl nicht erlaubt</translation>
    </message>
    <message>
        <source>the node was switched on anew</source>
        <translation>der Node wurde neu eingeschaltet</translation>
    </message>
    <message>
        <source>the node was switched off</source>
        <translation>der Node wurde ausgeschaltet</translation>
    </message>
    <message>
        <source>on battery power</source>
        <translation>im Akkubetrieb</translation>
    </message>
    <message>
        <source>on a metered connection</source>
        <translation>bei einer getakteten Verbindung</translation>
    </message>
    <message>
        <source>the user signed out</source>
        <translation>der Benutzer hat sich abgemeldet</translation>
    </message>
    <message>
        <source>the page gave no result</source>
        <translation>die Seite lieferte kein Ergebnis</translation>
    </message>
    <message>
        <source>nothing was collected</source>
        <translation>nichts wurde gesammelt</translation>
    </message>
    <message>
        <source>the page did not finish loading within %1 s</source>
        <translation>die Seite wurde nicht innerhalb von %1 s fertig geladen</translation>
    </message>
    <message>
        <source>X&apos;s login wall</source>
        <translation>X verlangt eine Anmeldung</translation>
    </message>
    <message>
        <source>the node is stopping</source>
        <translation>der Node wird beendet</translation>
    </message>
    <message>
        <source>the job channel could not be opened</source>
        <translation>der Auftragskanal konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>the job channel was lost</source>
        <translation>der Auftragskanal ging verloren</translation>
    </message>
    <message>
        <source>no network</source>
        <translation>kein Netzwerk</translation>
    </message>
    <message>
        <source>proxy unreachable</source>
        <translation>Proxy nicht erreichbar</translation>
    </message>
    <message>
        <source>the proxy refused the login</source>
        <translation>der Proxy hat die Anmeldung abgelehnt</translation>
    </message>
    <message>
        <source>the proxy refused the connection</source>
        <translation>der Proxy hat die Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>unknown page layout</source>
        <translation>unbekanntes Seitenlayout</translation>
    </message>
    <message>
        <source>the post was not found on its page</source>
        <translation>der Beitrag war auf seiner Seite nicht zu finden</translation>
    </message>
    <message>
        <source>the page could not be loaded</source>
        <translation>die Seite konnte nicht geladen werden</translation>
    </message>
</context>
<context>
    <name>Referral</name>
    <message>
        <source>Referral Program</source>
        <translation>Empfehlungsprogramm</translation>
    </message>
    <message>
        <source>Total Referral Rewards</source>
        <translation>Empfehlungsbelohnungen gesamt</translation>
    </message>
    <message>
        <source>This week&apos;s Referral Rewards:</source>
        <translation>Empfehlungsbelohnungen dieser Woche:</translation>
    </message>
    <message>
        <source>Qualified Referrals</source>
        <translation>Gültige Empfehlungen</translation>
    </message>
    <message>
        <source>Pending Referrals</source>
        <translation>Offene Empfehlungen</translation>
    </message>
    <message>
        <source>Invite your friends to get more rewards!</source>
        <translation>Lade deine Freunde ein, um mehr Belohnungen zu erhalten!</translation>
    </message>
    <message>
        <source>Referral Code</source>
        <translation>Empfehlungscode</translation>
    </message>
    <message>
        <source>Copy Referral Code</source>
        <translation>Empfehlungscode kopieren</translation>
    </message>
    <message>
        <source>Referral Code </source>
        <translation>Empfehlungscode </translation>
    </message>
    <message>
        <source> Copied to Clipboard</source>
        <translation> in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Quenlo Network has a 2-tier referral system.</source>
        <translation>Quenlo Network hat ein Empfehlungssystem mit 2 Stufen.</translation>
    </message>
    <message>
        <source>You will receive rewards not only from the friends you invite, but also from the friends your friends invite.</source>
        <translation>Du erhältst Belohnungen nicht nur von den Freunden, die du einlädst, sondern auch von den Freunden, die deine Freunde einladen.</translation>
    </message>
    <message>
        <source>You</source>
        <comment>the user in the referral picture</comment>
        <translation>Du</translation>
    </message>
    <message>
        <source>Tier 1</source>
        <comment>friends the user invited</comment>
        <translation>Stufe 1</translation>
    </message>
    <message>
        <source>Tier 2</source>
        <comment>friends those friends invited</comment>
        <translation>Stufe 2</translation>
    </message>
    <message>
        <source>You, Tier 1 and Tier 2: you earn from the friends you invite and from the friends they invite</source>
        <translation>Du, Stufe 1 und Stufe 2: du verdienst an den Freunden, die du einlädst, und an den Freunden, die sie einladen</translation>
    </message>
</context>
<context>
    <name>Rewards</name>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Reward Points</source>
        <translation>Belohnungspunkte</translation>
    </message>
    <message>
        <source>Reward History</source>
        <translation>Belohnungsverlauf</translation>
    </message>
    <message>
        <source>Shows the history of the nodes you provide to your clients</source>
        <translation>Zeigt den Verlauf der Nodes, die du deinen Kunden bereitstellst</translation>
    </message>
    <message>
        <source>This page could not be loaded. Showing the last page that did.</source>
        <translation>Diese Seite konnte nicht geladen werden. Angezeigt wird die zuletzt geladene.</translation>
    </message>
    <message>
        <source>No reward history found</source>
        <translation>Kein Belohnungsverlauf gefunden</translation>
    </message>
    <message>
        <source>Rows per page:</source>
        <translation>Zeilen pro Seite:</translation>
    </message>
    <message>
        <source>Reward Type</source>
        <translation>Belohnungsart</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Uptime Reward</source>
        <translation>Laufzeitbelohnung</translation>
    </message>
    <message>
        <source>Referral Reward</source>
        <translation>Empfehlungsbelohnung</translation>
    </message>
    <message>
        <source>Task Reward</source>
        <translation>Auftragsbelohnung</translation>
    </message>
    <message>
        <source>Rows per page</source>
        <translation>Zeilen pro Seite</translation>
    </message>
    <message>
        <source>Reward history table</source>
        <translation>Tabelle des Belohnungsverlaufs</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Abgeschlossen</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <source>Signing out could not remove your session from the system keychain. It will be removed when the app starts again.</source>
        <translation>Beim Abmelden konnte deine Sitzung nicht aus dem Schlüsselbund des Systems entfernt werden. Sie wird beim nächsten Start der App entfernt.</translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Reward History</source>
        <translation>Belohnungsverlauf</translation>
    </message>
    <message>
        <source>Referral Program</source>
        <translation>Empfehlungsprogramm</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Sign in to X</source>
        <translation>Bei X anmelden</translation>
    </message>
</context>
<context>
    <name>SignIn</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Welcome To</source>
        <translation>Willkommen bei</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Connect with X</source>
        <translation>Mit X verbinden</translation>
    </message>
    <message>
        <source>You need to connect to receive rewards</source>
        <translation>Verbinde dich, um Belohnungen zu erhalten</translation>
    </message>
    <message>
        <source>Login with Twitter</source>
        <translation>Mit Twitter anmelden</translation>
    </message>
    <message>
        <source>Referral Code</source>
        <translation>Empfehlungscode</translation>
    </message>
    <message>
        <source>Enter your invitation code</source>
        <translation>Gib deinen Einladungscode ein</translation>
    </message>
    <message>
        <source>Referral code</source>
        <translation>Empfehlungscode</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Prüfen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Please enter a referral code</source>
        <translation>Bitte gib einen Empfehlungscode ein</translation>
    </message>
    <message>
        <source>The sign-in page cannot be shown: this computer cannot run the browser&apos;s sandbox.</source>
        <translation>Die Anmeldeseite kann nicht angezeigt werden: Dieser Computer kann die Sandbox des Browsers nicht ausführen.</translation>
    </message>
    <message>
        <source>The sign-in page cannot be shown: the web engine is missing. Reinstalling the app may help.</source>
        <translation>Die Anmeldeseite kann nicht angezeigt werden: Die Web-Engine fehlt. Eine Neuinstallation der App kann helfen.</translation>
    </message>
    <message>
        <source>The sign-in page cannot be shown yet: the last account&apos;s browser data is still being erased. Try again in a moment.</source>
        <translation>Die Anmeldeseite kann noch nicht angezeigt werden: Die Browserdaten des letzten Kontos werden noch gelöscht. Versuchen Sie es gleich noch einmal.</translation>
    </message>
</context>
<context>
    <name>Tray</name>
    <message>
        <source>Open Quenlo Network</source>
        <translation>Quenlo Network öffnen</translation>
    </message>
    <message>
        <source>Switch On</source>
        <translation>Einschalten</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quenlo Network: connecting…</source>
        <translation>Quenlo Network: verbinde…</translation>
    </message>
    <message>
        <source>Quenlo Network: the node is on</source>
        <translation>Quenlo Network: Der Node ist eingeschaltet</translation>
    </message>
    <message>
        <source>Quenlo Network: the node is off</source>
        <translation>Quenlo Network: Der Node ist ausgeschaltet</translation>
    </message>
    <message>
        <source>Switch Off</source>
        <translation>Ausschalten</translation>
    </message>
</context>
<context>
    <name>Widgets</name>
    <message>
        <source>Keep the node on to earn rewards</source>
        <translation>Node an lassen, Belohnungen sammeln</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>Dev Setting</source>
        <translation>Entwicklereinstellungen</translation>
    </message>
    <message>
        <source>Enable Browser View</source>
        <translation>Browseransicht aktivieren</translation>
    </message>
    <message>
        <source>Enable Browser Console</source>
        <translation>Browserkonsole aktivieren</translation>
    </message>
    <message>
        <source>Save diagnostics…</source>
        <translation>Diagnose speichern…</translation>
    </message>
    <message>
        <source>Save diagnostics</source>
        <translation>Diagnose speichern</translation>
    </message>
    <message>
        <source>Compressed archives (*.tar.gz)</source>
        <translation>Komprimierte Archive (*.tar.gz)</translation>
    </message>
    <message>
        <source>Diagnostics saved to </source>
        <translation>Diagnose gespeichert unter </translation>
    </message>
    <message>
        <source>The diagnostics could not be saved: </source>
        <translation>Die Diagnose konnte nicht gespeichert werden: </translation>
    </message>
    <message>
        <source>Error Logs</source>
        <translation>Fehlerprotokolle</translation>
    </message>
    <message>
        <source>No logs found</source>
        <translation>Keine Protokolle gefunden</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>Protokolle löschen</translation>
    </message>
    <message>
        <source>Error Log Copied to Clipboard</source>
        <translation>Fehlerprotokoll in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Vorherige Seite</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>Copy Principal ID</source>
        <translation>Principal-ID kopieren</translation>
    </message>
    <message>
        <source>Principal ID Copied to Clipboard</source>
        <translation>Principal-ID in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source> points</source>
        <translation> Punkte</translation>
    </message>
    <message>
        <source>X (Twitter)</source>
        <translation>X (Twitter)</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Signed out</source>
        <translation>Abgemeldet</translation>
    </message>
</context>
</TS>
