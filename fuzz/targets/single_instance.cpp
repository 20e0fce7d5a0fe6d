// The single-instance message decoder: what a later launch writes to the running instance's local
// socket (a 4-byte big-endian length, then UTF-8 links separated by line feeds), decoded by
// SingleInstance::decodeMessage and filtered by linksIn as the running instance does.
// Input: the bytes arriving on the socket.
#include "fuzz_support.h"

#include "single_instance.h"

#include <QUrl>
#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    static SingleInstance instance(QStringLiteral("/dev/null/quenlo-fuzz"), QStringLiteral("quenlonetwork"));
    const QByteArray buffer = fuzz::bytes(data, size);
    const SingleInstance::Message message = SingleInstance::decodeMessage(buffer);
    if (message.status != SingleInstance::Message::Status::complete) {
        FUZZ_CHECK(message.parts.isEmpty());
        return 0;
    }
    FUZZ_CHECK(message.size >= 4 && message.size <= buffer.size());
    FUZZ_CHECK(message.size - 4 <= SingleInstance::kMaxMessageLength);
    const QStringList links = instance.linksIn(message.parts);
    for (const QString& link : links) {
        FUZZ_CHECK(link.size() <= SingleInstance::kMaxLinkLength);
        const QUrl url(link, QUrl::StrictMode);
        FUZZ_CHECK(url.isValid() && url.scheme().compare(QStringLiteral("quenlonetwork"), Qt::CaseInsensitive) == 0);
    }
    // The links sent on again, as a later launch would, arrive unchanged.
    const QByteArray payload = links.join(QLatin1Char('\n')).toUtf8();
    if (payload.size() <= SingleInstance::kMaxMessageLength) {
        QByteArray frame(4, Qt::Uninitialized);
        qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
        const SingleInstance::Message again = SingleInstance::decodeMessage(frame + payload);
        FUZZ_CHECK(again.status == SingleInstance::Message::Status::complete);
        FUZZ_CHECK(instance.linksIn(again.parts) == links);
    }
    return 0;
}
