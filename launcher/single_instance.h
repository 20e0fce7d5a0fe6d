#pragma once

#include <QLockFile>
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace qn {

class DeepLinkService;

// One running instance per user. The first launch holds a lock file and listens on a local socket
// that only its user can reach; a later launch hands its links to it and exits.
//
// Wire format, from the later launch to the first: a 4-byte big-endian length, then that many bytes
// of UTF-8 text holding the links separated by line feeds.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLinkLength = 32 * 1024;
    static constexpr int kMaxMessageLength = 64 * 1024;

    // `directory`: where the lock file and the socket live (a per-user runtime directory);
    // `scheme`: the URL scheme whose links are passed on.
    SingleInstance(QString directory, QString scheme, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance (and listens); false when another one runs.
    [[nodiscard]] bool claim();
    // Sends the links among `arguments` to the running instance; returns whether it took them.
    [[nodiscard]] bool forward(const QStringList& arguments, int timeoutMs = 3000) const;

    // The message at the start of `buffer`: incomplete (more bytes to come), too long (the sender is
    // cut off) or complete, with the bytes it takes and the lines of its text (not yet filtered).
    struct Message {
        enum class Status { incomplete, tooLong, complete };
        Status status = Status::incomplete;
        qsizetype size = 0;
        QStringList parts;
    };
    [[nodiscard]] static Message decodeMessage(const QByteArray& buffer);

    // The arguments that are links of our scheme and not too long, in order.
    [[nodiscard]] QStringList linksIn(const QStringList& arguments) const;

signals:
    // A later launch started: bring the window forward.
    void activated();
    void linkReceived(const QUrl& link);

private:
    void onConnection();

    QString m_directory;
    QString m_scheme;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

// Hands the links of later launches, and those among this launch's own `arguments`, to the
// application's deep-link service.
void connectDeepLinks(SingleInstance& instance, DeepLinkService& links, const QStringList& arguments);

} // namespace qn
