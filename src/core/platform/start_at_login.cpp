#include "core/platform/start_at_login.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace qn {

namespace {

// Quotes an argument of a desktop entry's Exec key: double quotes around it, with ", `, $ and \ escaped.
QString quoteExec(const QString& argument)
{
    QString quoted = argument;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")).replace(QLatin1Char('`'), QStringLiteral("\\`"))
        .replace(QLatin1Char('$'), QStringLiteral("\\$"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

} // namespace

XdgAutostart::XdgAutostart(QString program, QString appId)
    : m_program(std::move(program))
    , m_appId(std::move(appId))
{
}

QString XdgAutostart::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") + m_appId + QStringLiteral(".desktop");
}

bool XdgAutostart::isEnabled() const { return QFile::exists(entryPath()); }

bool XdgAutostart::setEnabled(bool enabled)
{
    if (!enabled)
        return !QFile::exists(entryPath()) || QFile::remove(entryPath());
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quenlo Network\nComment=Run the Quenlo Network node\n"
                                         "Exec=%1 --background\nIcon=%2\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                              .arg(quoteExec(m_program), m_appId);
    return writeFile(entryPath(), entry.toUtf8());
}

#ifdef Q_OS_MACOS
LaunchAgentLoginItem::LaunchAgentLoginItem(QString program, QString appId)
    : m_program(std::move(program))
    , m_appId(std::move(appId))
{
}

QString LaunchAgentLoginItem::plistPath() const
{
    return QDir::homePath() + QStringLiteral("/Library/LaunchAgents/") + m_appId + QStringLiteral(".plist");
}

bool LaunchAgentLoginItem::isEnabled() const { return QFile::exists(plistPath()); }

bool LaunchAgentLoginItem::setEnabled(bool enabled)
{
    if (!enabled)
        return !QFile::exists(plistPath()) || QFile::remove(plistPath());
    auto escape = [](QString text) { return text.toHtmlEscaped(); };
    const QString plist = QStringLiteral(
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\"><dict>\n"
                              "<key>Label</key><string>%1</string>\n"
                              "<key>ProgramArguments</key><array><string>%2</string><string>--background</string></array>\n"
                              "<key>RunAtLoad</key><true/>\n"
                              "</dict></plist>\n")
                              .arg(escape(m_appId), escape(m_program));
    return writeFile(plistPath(), plist.toUtf8());
}
#endif

} // namespace qn
