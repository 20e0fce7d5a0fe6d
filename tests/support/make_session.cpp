// A session file for a node of its own, without the desktop app: a fresh device identity and a
// linked X account of the given name, sealed with the passphrase in PASSPHRASE_FILE. For the tests
// that run many nodes (localnet started with --auto-register accepts any principal). Prints the
// node's principal.
//   make_session FILE PASSPHRASE_FILE [X_ACCOUNT]

#include "core/storage/session_file.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/twitter_entity.h"
#include "integration/ed25519_key_identity.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fputs("usage: make_session FILE PASSPHRASE_FILE [X_ACCOUNT]\n", stderr);
        return 2;
    }
    QFile passphraseFile(args[2]);
    if (!passphraseFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_session: cannot read %s\n", qPrintable(args[2]));
        return 2;
    }
    const QString passphrase = QString::fromUtf8(passphraseFile.readLine()).trimmed();
    const QString account = args.size() == 4 ? args[3] : QStringLiteral("quenlo_node");

    const qn::Ed25519KeyIdentity key = qn::Ed25519KeyIdentity::generate();
    qn::TwitterEntity twitter;
    twitter.authToken = QStringLiteral("token-") + account;
    twitter.authTokenSecret = QStringLiteral("secret-") + account;
    twitter.userId = 1;
    twitter.userName = account;
    twitter.screenName = account;
    qn::SessionFile::Entries entries;
    const auto slot = [](const QString& key) { return qn::SessionFile::slot(key, qn::StoreOptions::session); };
    entries.insert(slot(qn::StorageKeys::pubKey), key.derPublicKeyHex());
    entries.insert(slot(qn::StorageKeys::privKey), key.secretKeyHex());
    entries.insert(slot(qn::StorageKeys::twitterSession), QString::fromStdString(twitter.toJson().dump()));
    if (const auto written = qn::SessionFile::write(args[1], passphrase, entries); !written) {
        std::fprintf(stderr, "make_session: %s\n", qPrintable(written.error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(key.principal().toText()));
    return 0;
}
