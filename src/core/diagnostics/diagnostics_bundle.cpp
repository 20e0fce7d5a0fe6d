#include "core/diagnostics/diagnostics_bundle.h"

#include "core/env/app_env.h"
#include "core/diagnostics/file_logger.h"
#include "core/diagnostics/http_request_logger.h"
#include "core/platform/app_info.h"
#include "core/platform/platform.h"
#include "core/platform/secure_key_value_store.h"
#include "core/storage/app_settings.h"
#include "core/storage/storage_keys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QBuffer>
#include <QSysInfo>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qn {

namespace {

constexpr int kBlock = 512;
constexpr qsizetype kShortestSecret = 6;

// The most a ustar member may hold: its size field has eleven octal digits.
constexpr qint64 kMostMemberBytes = 077777777777LL;
// How much of a file is masked at a time: up to the last line break in it (a secret or a header
// never spans lines), or all of it where a line is longer.
constexpr qint64 kChunkBytes = 1024 * 1024;

// `name` cut to at most `most` bytes of UTF-8, never inside a character.
QByteArray utf8Prefix(const QString& name, qsizetype most)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype width = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray next = name.mid(i, width).toUtf8();
        if (out.size() + next.size() > most)
            break;
        out += next;
        i += width;
    }
    return out;
}

// The header block of one member of a ustar archive (its data follows, padded to whole blocks).
QByteArray tarHeader(const QString& name, qint64 size, qint64 mtime)
{
    std::array<char, kBlock> header{};
    const QByteArray path = utf8Prefix(name, 99);
    std::memcpy(header.data(), path.constData(), static_cast<size_t>(path.size()));
    const auto octal = [&header](int offset, int width, qint64 value) {
        const QByteArray text = QByteArray::number(value, 8).rightJustified(width - 1, '0');
        std::memcpy(header.data() + offset, text.constData(), static_cast<size_t>(width - 1));
    };
    octal(100, 8, 0600);          // mode
    octal(108, 8, 0);             // uid
    octal(116, 8, 0);             // gid
    octal(124, 12, size);         // size
    octal(136, 12, std::max<qint64>(0, mtime)); // mtime
    header[156] = '0';            // a regular file
    std::memcpy(header.data() + 257, "ustar", 6);
    std::memcpy(header.data() + 263, "00", 2);
    // The checksum is taken with its own field as spaces.
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    const QByteArray checksum = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(header.data() + 148, checksum.constData(), 6);
    header[154] = '\0';
    header[155] = ' ';
    return QByteArray(header.data(), kBlock);
}

// The archive as it is written: every byte goes through the compressor into `out` at once, so
// nothing of it is held whole in memory.
class GzipWriter {
public:
    explicit GzipWriter(QIODevice& out)
        : m_out(out)
    {
        // 15 + 16: a gzip wrapper around the deflate stream.
        m_ok = deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        m_started = m_ok;
        if (!m_ok)
            m_error = QStringLiteral("the compressor could not start");
    }
    ~GzipWriter()
    {
        if (m_started)
            deflateEnd(&m_stream);
    }
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    bool write(const QByteArray& data) { return run(data, Z_NO_FLUSH); }
    bool finish() { return run({}, Z_FINISH); }
    [[nodiscard]] const QString& error() const { return m_error; }

private:
    bool run(const QByteArray& data, int flush)
    {
        if (!m_ok)
            return false;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        m_stream.avail_in = static_cast<uInt>(data.size()); // chunks of a few MiB at most
        std::array<char, 64 * 1024> buffer{};
        int result = Z_OK;
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            m_stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&m_stream, flush);
            if (result == Z_STREAM_ERROR)
                return fail(QStringLiteral("the compressor failed"));
            const auto produced = static_cast<qint64>(buffer.size() - m_stream.avail_out);
            if (produced > 0 && m_out.write(buffer.data(), produced) != produced)
                return fail(QStringLiteral("the archive cannot be written: ") + m_out.errorString());
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return true;
    }
    bool fail(QString why)
    {
        m_ok = false;
        m_error = std::move(why);
        return false;
    }

    QIODevice& m_out;
    z_stream m_stream{};
    bool m_ok = false;
    bool m_started = false;
    QString m_error;
};

// Opens `path` for reading when it is a regular file itself (a symbolic link, whatever it names, is
// refused: the log folder is no way to read other files into the archive).
std::expected<void, QString> openRegular(QFile& file, const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(QStringLiteral("%1 is not a regular file").arg(path));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::unexpected(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    }
    return {};
}

// Every string in `json` of the secret's length, as the secrets of a stored session document.
void collectStrings(const nlohmann::json& json, QStringList& out)
{
    if (json.is_string())
        out << QString::fromStdString(json.get<std::string>());
    else if (json.is_structured())
        for (const auto& item : json)
            collectStrings(item, out);
}

// The X web session's cookies as they may stand in a log: besides each raw form whole, its
// "name=value" and its value.
QStringList cookieValues(const QStringList& rawForms)
{
    QStringList out;
    for (const QString& raw : rawForms) {
        const QString pair = raw.section(QLatin1Char(';'), 0, 0).trimmed();
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0 || equals == pair.size() - 1)
            continue;
        out << pair << pair.mid(equals + 1);
    }
    return out;
}

QString aboutText()
{
    QString version = QStringLiteral("(unknown version)");
    try {
        version = Platform::appInfo().version();
    } catch (const std::logic_error&) {
        // No application information registered (a tool, a test): the rest still says enough.
    }
    QString text;
    text += QStringLiteral("Quenlo Network %1\n").arg(version);
    text += QStringLiteral("Qt %1 (built with %2)\n").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    text += QStringLiteral("Platform: %1, kernel %2 %3, %4\n")
                .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
    text += QStringLiteral("Environment: %1\n").arg(appEnv().environment());
    text += QStringLiteral("Written: %1\n").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return text;
}

} // namespace

QString DiagnosticsBundle::mask(QString text, const QStringList& secrets)
{
    const QString hidden = QString::fromLatin1(HttpRequestLogger::kMask);
    // Longest first, so a secret that holds another is replaced whole.
    QStringList sorted = secrets;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& secret : sorted)
        if (secret.size() >= kShortestSecret)
            text.replace(secret, hidden);
    static const QRegularExpression authorization(QStringLiteral(R"((Authorization"?+\s*+[:=]\s*+"?+)(?!\*{8})[^"\r\n,}]+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"(Bearer(\s++|%20)(?!\*{8})[^\s"',}&]+)"));
    text.replace(authorization, QStringLiteral("\\1") + hidden);
    text.replace(bearer, QStringLiteral("Bearer\\1") + hidden);
    return text;
}

std::expected<void, QString> DiagnosticsBundle::write(const QString& path, const Contents& contents)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    GzipWriter archive(out);
    const QString folder = QStringLiteral("quenlo-diagnostics/");
    const auto addMember = [&](const QString& name, QIODevice& data, qint64 size, qint64 mtime) -> std::expected<void, QString> {
        if (size > kMostMemberBytes)
            return std::unexpected(QStringLiteral("%1 is too large for the archive (%2 bytes)").arg(name).arg(size));
        if (!archive.write(tarHeader(folder + name, size, mtime)))
            return std::unexpected(archive.error());
        qint64 copied = 0;
        while (copied < size) {
            const QByteArray chunk = data.read(std::min<qint64>(kChunkBytes, size - copied));
            if (chunk.isEmpty())
                return std::unexpected(QStringLiteral("%1 could not be read whole").arg(name));
            if (!archive.write(chunk))
                return std::unexpected(archive.error());
            copied += chunk.size();
        }
        if (!archive.write(QByteArray((kBlock - size % kBlock) % kBlock, '\0')))
            return std::unexpected(archive.error());
        return {};
    };
    // A file's masked text is written to a temporary file first, a chunk at a time, so that its
    // member's size is known before its header (and nothing is held whole in memory).
    const auto add = [&](const QString& file, const QString& name) -> std::expected<void, QString> {
        QFile in;
        if (auto opened = openRegular(in, file); !opened)
            return opened;
        QTemporaryFile masked;
        if (!masked.open())
            return std::unexpected(QStringLiteral("no temporary file for %1: %2").arg(name, masked.errorString()));
        QByteArray pending;
        for (;;) {
            const QByteArray more = in.read(kChunkBytes);
            pending += more;
            const bool atEnd = more.isEmpty();
            qsizetype cut = atEnd ? pending.size() : pending.lastIndexOf('\n') + 1;
            if (cut <= 0 && pending.size() >= 4 * kChunkBytes)
                cut = pending.size(); // a line of megabytes: masked as it comes
            if (cut > 0) {
                const QByteArray text = mask(QString::fromUtf8(pending.left(cut)), contents.secrets).toUtf8();
                if (masked.write(text) != text.size())
                    return std::unexpected(QStringLiteral("no room for %1: %2").arg(name, masked.errorString()));
                pending.remove(0, cut);
            }
            if (atEnd)
                break;
        }
        const qint64 size = masked.size();
        masked.seek(0);
        return addMember(name, masked, size, QFileInfo(file).lastModified().toSecsSinceEpoch());
    };
    QBuffer about;
    about.setData(mask(contents.about, contents.secrets).toUtf8());
    about.open(QIODevice::ReadOnly);
    if (auto added = addMember(QStringLiteral("about.txt"), about, about.size(), QDateTime::currentSecsSinceEpoch()); !added)
        return added;
    if (!contents.logDir.isEmpty()) {
        // The folder's regular files, none of its links (a link is not followed, whatever it names).
        const QFileInfoList files = QDir(contents.logDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& file : files) {
            if (file.isSymLink())
                continue;
            if (auto added = add(file.absoluteFilePath(), QStringLiteral("logs/") + file.fileName()); !added)
                return added;
        }
    }
    if (!contents.settingsFile.isEmpty() && QFile::exists(contents.settingsFile))
        if (auto added = add(contents.settingsFile, QStringLiteral("settings.ini")); !added)
            return added;
    if (!archive.write(QByteArray(2 * kBlock, '\0')) || !archive.finish())
        return std::unexpected(archive.error());
    if (!out.commit())
        return std::unexpected(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    return {};
}

QCoro::Task<DiagnosticsBundle::Contents> DiagnosticsBundle::collect(SecureKeyValueStore& store)
{
    Contents contents;
    contents.logDir = QFileInfo(FileLogger::getLogFile(QStringLiteral("error_logs.json"))).absolutePath();
    contents.settingsFile = Platform::settings().path();
    contents.about = aboutText();
    // The build's own secrets too (the X app's consumer secret, the log database's password).
    contents.secrets << appEnv().twitterConsumerSecret() << appEnv().postgresPassword();
    const std::array<QString, 6> secretKeys{StorageKeys::privKey, StorageKeys::privKeySaved, StorageKeys::delegation,
                                            StorageKeys::twitterSession, StorageKeys::xWebSession, StorageKeys::proxyPassword};
    for (const QString& key : secretKeys) {
        std::optional<QString> value;
        try {
            value = co_await store.read(key, StoreOptions::session);
        } catch (const std::exception&) {
            continue; // a keychain that cannot be read holds nothing to hide either
        }
        if (!value || value->isEmpty())
            continue;
        contents.secrets << *value;
        // Documents (the delegation, the X account): each of their texts on its own as well.
        const nlohmann::json document = nlohmann::json::parse(value->toStdString(), nullptr, false);
        QStringList texts;
        if (!document.is_discarded())
            collectStrings(document, texts);
        contents.secrets << texts;
        if (key == StorageKeys::xWebSession)
            contents.secrets << cookieValues(texts); // a list of the cookies' raw forms
    }
    co_return contents;
}

QString DiagnosticsBundle::defaultFileName()
{
    return QStringLiteral("quenlo-diagnostics-%1.tar.gz").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

} // namespace qn
