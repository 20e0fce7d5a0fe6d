#include "core/storage/session_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "quenlonetwork-session/1";
constexpr uint64_t kScryptN = 1U << 15;
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;

std::optional<QByteArray> deriveKey(const QString& passphrase, const QByteArray& salt)
{
    QByteArray key(32, '\0');
    const QByteArray pass = passphrase.toUtf8();
    if (EVP_PBE_scrypt(pass.constData(), static_cast<size_t>(pass.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                       static_cast<size_t>(salt.size()), kScryptN, kScryptR, kScryptP, 64ULL * 1024 * 1024,
                       reinterpret_cast<unsigned char*>(key.data()), static_cast<size_t>(key.size())) != 1)
        return std::nullopt;
    return key;
}

// AES-256-GCM; `encrypt` false decrypts (and checks `tag`). None on any failure.
std::optional<QByteArray> gcm(bool encrypt, const QByteArray& key, const QByteArray& nonce, const QByteArray& input, QByteArray& tag)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return std::nullopt;
    QByteArray output(input.size() + 16, '\0');
    int length = 0;
    int total = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1
        && EVP_CipherInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                             reinterpret_cast<const unsigned char*>(nonce.constData()), encrypt ? 1 : 0) == 1
        && EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(output.data()), &length, reinterpret_cast<const unsigned char*>(input.constData()),
                            static_cast<int>(input.size())) == 1;
    total = length;
    if (ok && !encrypt)
        ok = tag.size() == 16 && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(output.data()) + total, &length) == 1;
    total += length;
    if (ok && encrypt) {
        tag.resize(16);
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
    }
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    output.resize(total);
    return output;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        return {};
    return bytes;
}

} // namespace

QString SessionFile::slot(const QString& key, StoreOptions options)
{
    return (options == StoreOptions::session ? QStringLiteral("s:") : QStringLiteral("d:")) + key;
}

std::optional<QString> SessionFile::checkAccess(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return QStringLiteral("refusing %1: it is a symbolic link").arg(path);
        return QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    const std::optional<QString> refusal = checkOpen(fd, path);
    ::close(fd);
    return refusal;
}

std::optional<QString> SessionFile::checkOpen(int fd, const QString& path)
{
    // The file that is open, not whatever the name points at by now.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(path);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("refusing %1: it belongs to another user").arg(path);
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("refusing %1: other users may read or change it (mode %2); run: chmod 600 %1")
            .arg(path)
            .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
    return std::nullopt;
}

std::expected<void, QString> SessionFile::write(const QString& path, const QString& passphrase, const Entries& entries)
{
    if (passphrase.size() < 8)
        return std::unexpected(QStringLiteral("the passphrase must have at least 8 characters"));
    Json plain = Json::object();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        plain[it.key().toStdString()] = it.value().toStdString();
    const QByteArray salt = randomBytes(16);
    const QByteArray nonce = randomBytes(12);
    const std::optional<QByteArray> key = deriveKey(passphrase, salt);
    QByteArray tag;
    const std::optional<QByteArray> sealed = key && !salt.isEmpty() && !nonce.isEmpty()
                                                 ? gcm(true, *key, nonce, QByteArray::fromStdString(plain.dump()), tag)
                                                 : std::nullopt;
    if (!sealed)
        return std::unexpected(QStringLiteral("the session could not be encrypted"));
    const Json file = {{"format", kFormat},
                       {"kdf", {{"name", "scrypt"}, {"n", kScryptN}, {"r", kScryptR}, {"p", kScryptP}, {"salt", salt.toBase64().toStdString()}}},
                       {"cipher", "aes-256-gcm"},
                       {"nonce", nonce.toBase64().toStdString()},
                       {"tag", tag.toBase64().toStdString()},
                       {"data", sealed->toBase64().toStdString()}};
    const QByteArray text = QByteArray::fromStdString(file.dump(2)) + '\n';
    // Written to a new file beside the target (created with mode 0600 from the start, never one
    // that exists or a link), made durable, then renamed over the target: a failure leaves the
    // previous export as it was, and a link at the target's name is replaced, not followed.
    const QFileInfo target(path);
    const QString directory = target.absolutePath();
    const QByteArray temporary = QFile::encodeName(directory + QStringLiteral("/.") + target.fileName() + QStringLiteral(".%1.tmp").arg(::getpid()));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed || ::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    // The rename itself made durable.
    const int dir = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::expected<SessionFile::Entries, QString> SessionFile::read(const QString& path, const QString& passphrase)
{
    // Opened once, without following a link, and checked as the file that is open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return std::unexpected(error == ELOOP ? QStringLiteral("refusing %1: it is a symbolic link").arg(path)
                                              : QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (const std::optional<QString> refusal = checkOpen(fd, path)) {
        ::close(fd);
        return std::unexpected(*refusal);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || file.size() > 1024 * 1024)
        return std::unexpected(QStringLiteral("cannot read %1").arg(path));
    const QByteArray text = file.readAll();
    const Json json = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    const auto field = [&json](const char* name) -> QByteArray {
        const auto it = json.find(name);
        return it != json.end() && it->is_string() ? QByteArray::fromBase64(QByteArray::fromStdString(it->get<std::string>())) : QByteArray();
    };
    if (!json.is_object() || json.value("format", std::string()) != kFormat || !json.contains("kdf") || !json["kdf"].is_object())
        return std::unexpected(QStringLiteral("%1 is not a session file of this application").arg(path));
    const Json& kdf = json["kdf"];
    const QByteArray salt = kdf.contains("salt") && kdf["salt"].is_string()
                                ? QByteArray::fromBase64(QByteArray::fromStdString(kdf["salt"].get<std::string>()))
                                : QByteArray();
    QByteArray tag = field("tag");
    const QByteArray nonce = field("nonce");
    const QByteArray sealed = field("data");
    if (salt.size() != 16 || nonce.size() != 12 || tag.size() != 16)
        return std::unexpected(QStringLiteral("%1 is damaged").arg(path));
    const std::optional<QByteArray> key = deriveKey(passphrase, salt);
    const std::optional<QByteArray> plain = key ? gcm(false, *key, nonce, sealed, tag) : std::nullopt;
    if (!plain)
        return std::unexpected(QStringLiteral("the passphrase does not open %1 (or the file was changed)").arg(path));
    const Json entries = Json::parse(plain->constBegin(), plain->constEnd(), nullptr, false);
    if (!entries.is_object())
        return std::unexpected(QStringLiteral("%1 is damaged").arg(path));
    Entries result;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it.value().is_string())
            result.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return result;
}

SessionFileStore::SessionFileStore(SessionFile::Entries entries)
    : m_entries(std::move(entries))
{
}

QCoro::Task<std::optional<QString>> SessionFileStore::read(QString key, StoreOptions options)
{
    const auto it = m_entries.constFind(SessionFile::slot(key, options));
    std::optional<QString> value;
    if (it != m_entries.cend())
        value = *it;
    co_return value;
}

QCoro::Task<> SessionFileStore::write(QString key, QString value, StoreOptions options)
{
    m_entries.insert(SessionFile::slot(key, options), value);
    co_return;
}

QCoro::Task<> SessionFileStore::remove(QString key, StoreOptions options)
{
    m_entries.remove(SessionFile::slot(key, options));
    co_return;
}

} // namespace qn
