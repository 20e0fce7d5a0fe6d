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
#include <QSysInfo>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace qn {

namespace {

constexpr int kBlock = 512;
constexpr qsizetype kShortestSecret = 6;

// One member of a ustar archive: its header block, then its data padded to whole blocks.
QByteArray tarMember(const QString& name, const QByteArray& data, qint64 mtime)
{
    std::array<char, kBlock> header{};
    const QByteArray path = name.toUtf8().left(99);
    std::memcpy(header.data(), path.constData(), static_cast<size_t>(path.size()));
    const auto octal = [&header](int offset, int width, qint64 value) {
        const QByteArray text = QByteArray::number(value, 8).rightJustified(width - 1, '0');
        std::memcpy(header.data() + offset, text.constData(), static_cast<size_t>(width - 1));
    };
    octal(100, 8, 0600);          // mode
    octal(108, 8, 0);             // uid
    octal(116, 8, 0);             // gid
    octal(124, 12, data.size());  // size
    octal(136, 12, mtime);        // mtime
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
    QByteArray member(header.data(), kBlock);
    member += data;
    member += QByteArray((kBlock - data.size() % kBlock) % kBlock, '\0');
    return member;
}

std::expected<QByteArray, QString> gzip(const QByteArray& data)
{
    z_stream stream{};
    // 15 + 16: a gzip wrapper around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::unexpected(QStringLiteral("the compressor could not start"));
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::unexpected(QStringLiteral("the compressor failed"));
    out.truncate(written);
    return out;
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
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QByteArray archive;
    const QString folder = QStringLiteral("quenlo-diagnostics/");
    archive += tarMember(folder + QStringLiteral("about.txt"), mask(contents.about, contents.secrets).toUtf8(), now);
    const auto add = [&](const QString& file, const QString& name) -> std::expected<void, QString> {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return std::unexpected(QStringLiteral("%1 cannot be read: %2").arg(file, f.errorString()));
        const QString text = QString::fromUtf8(f.readAll());
        archive += tarMember(folder + name, mask(text, contents.secrets).toUtf8(), QFileInfo(file).lastModified().toSecsSinceEpoch());
        return {};
    };
    if (!contents.logDir.isEmpty()) {
        const QFileInfoList files = QDir(contents.logDir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& file : files)
            if (auto added = add(file.absoluteFilePath(), QStringLiteral("logs/") + file.fileName()); !added)
                return added;
    }
    if (!contents.settingsFile.isEmpty() && QFile::exists(contents.settingsFile))
        if (auto added = add(contents.settingsFile, QStringLiteral("settings.ini")); !added)
            return added;
    archive += QByteArray(2 * kBlock, '\0');
    const std::expected<QByteArray, QString> packed = gzip(archive);
    if (!packed)
        return std::unexpected(packed.error());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    out.write(*packed);
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
    const std::array<QString, 4> secretKeys{StorageKeys::privKey, StorageKeys::privKeySaved, StorageKeys::delegation, StorageKeys::twitterSession};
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
        if (!document.is_discarded())
            collectStrings(document, contents.secrets);
    }
    co_return contents;
}

QString DiagnosticsBundle::defaultFileName()
{
    return QStringLiteral("quenlo-diagnostics-%1.tar.gz").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

} // namespace qn
