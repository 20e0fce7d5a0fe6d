/*
 * Turns the text of a Candid service description into a list of methods and lets that list decide
 * which canister calls go out. CanisterInterface::parse strips comments, finds the service body,
 * cuts it at its top-level semicolons and hands each piece to parseMethod, so one malformed entry
 * fails the whole parse. CanisterActor::call looks a method up in the parsed list before anything
 * reaches the HttpAgent, and whoami is a typed wrapper over call. The actor refers to the
 * interface and does not copy it.
 */
#include "integration/canister_actor.h"

#include "integration/candid.h"
#include "integration/http_agent.h"

#include <QFile>
#include <QRegularExpression>

namespace qn {

namespace {

// Splits `text` at `separator` where no bracket is open.
QStringList splitTopLevel(const QString& text, QChar separator)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'(' || c == u'{')
            ++depth;
        else if (c == u')' || c == u'}')
            --depth;
        else if (c == separator && depth == 0) {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
        // Checked at every character because a final total of zero is not enough: "a)(b" ends
        // balanced but drops to -1 at its second character.
        if (depth < 0)
            throw InterfaceError("Candid: unbalanced brackets");
    }
    if (depth != 0)
        throw InterfaceError("Candid: unbalanced brackets");
    // The last part has no separator after it. Text ending in a separator therefore yields an
    // empty last part, which parse skips.
    parts << text.mid(start);
    return parts;
}

// The bracketed group that starts at `at` (which holds "("), brackets included.
QString group(const QString& text, qsizetype at)
{
    // Only parentheses are counted, so braces inside the group are copied as they stand. For "(vec
    // nat8) -> (nat64)" with `at` 0, the depth returns to 0 at index 9 and the first 10 characters
    // are returned.
    int depth = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')' && --depth == 0)
            return text.mid(at, i - at + 1);
    }
    throw InterfaceError("Candid: unbalanced brackets");
}

// Reads an entry from left to right, each step starting where the previous group ended. "get :
// (nat) -> (text) query" gives name "get", arguments "(nat)", results "(text)" and mode query;
// with nothing after the results the mode is update.
CanisterMethod parseMethod(const QString& entry)
{
    // The first colon is the one after the method name; later ones belong to fields or named
    // arguments inside the type.
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0)
        throw InterfaceError("Candid: a method without a type: " + entry.trimmed().toStdString());
    CanisterMethod m;
    m.name = entry.left(colon).trimmed();
    // The size test keeps a lone quote, which both starts and ends with itself, from being taken
    // for a quoted pair. Quoted names must still pass the identifier check below.
    if (m.name.startsWith(u'"') && m.name.endsWith(u'"') && m.name.size() >= 2)
        m.name = m.name.mid(1, m.name.size() - 2);
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(m.name).hasMatch())
        throw InterfaceError("Candid: not a method name: " + m.name.toStdString());

    const QString type = entry.mid(colon + 1).trimmed();
    if (!type.startsWith(u'('))
        throw InterfaceError("Candid: method " + m.name.toStdString() + " has no argument list");
    m.arguments = group(type, 0);
    QString rest = type.mid(m.arguments.size()).trimmed();
    if (!rest.startsWith(QLatin1String("->")))
        throw InterfaceError("Candid: method " + m.name.toStdString() + " has no result list");
    rest = rest.mid(2).trimmed();
    if (!rest.startsWith(u'('))
        throw InterfaceError("Candid: method " + m.name.toStdString() + " has no result list");
    m.results = group(rest, 0);
    const QString annotation = rest.mid(m.results.size()).trimmed();
    if (annotation.isEmpty())
        m.mode = CanisterMethod::Mode::update;
    else if (annotation == QLatin1String("query"))
        m.mode = CanisterMethod::Mode::query;
    else if (annotation == QLatin1String("composite_query"))
        m.mode = CanisterMethod::Mode::compositeQuery;
    else
        throw InterfaceError("Candid: unknown annotation on " + m.name.toStdString() + ": " + annotation.toStdString());
    return m;
}

QString withoutComments(const QString& idl)
{
    static const QRegularExpression line(QStringLiteral("//[^\n]*"));
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    QString out = idl;
    out.remove(block);
    out.remove(line);
    return out;
}

} // namespace

CanisterInterface CanisterInterface::parse(const QString& idl)
{
    const QString text = withoutComments(idl);
    // Type definitions ahead of the service are skipped, as the pattern may match anywhere. It
    // allows a service name and an initial argument list with no nested parentheses, and ends on
    // the opening brace, hence the capturedEnd() - 1 below: 10 for "service : {".
    static const QRegularExpression head(QStringLiteral("\\bservice\\s*(?:[A-Za-z_][A-Za-z0-9_]*\\s*)?:\\s*(?:\\([^)]*\\)\\s*->\\s*)?\\{"));
    const QRegularExpressionMatch match = head.match(text);
    if (!match.hasMatch())
        throw InterfaceError("Candid: no service description");
    const qsizetype open = match.capturedEnd() - 1;
    int depth = 0;
    qsizetype close = -1;
    for (qsizetype i = open; i < text.size() && close < 0; ++i) {
        if (text[i] == u'{')
            ++depth;
        else if (text[i] == u'}' && --depth == 0)
            close = i;
    }
    if (close < 0)
        throw InterfaceError("Candid: the service description is not closed");

    CanisterInterface described;
    // Both outer braces are left out, so the entries sit at depth 0. A semicolon inside "record {
    // x : nat; y : nat }" is at depth 1 and does not split.
    for (const QString& entry : splitTopLevel(text.mid(open + 1, close - open - 1), u';')) {
        if (entry.trimmed().isEmpty())
            continue;
        CanisterMethod m = parseMethod(entry);
        // Looked up before appending, while `described` holds only the earlier entries. Names stay
        // unique, so method() has at most one match.
        if (described.method(m.name))
            throw InterfaceError("Candid: method declared twice: " + m.name.toStdString());
        described.methods << std::move(m);
    }
    return described;
}

const CanisterInterface& CanisterInterface::fieldsMethod()
{
    // The static is initialised once, on the first call. If the lambda throws, it stays
    // uninitialised and the next call tries again.
    static const CanisterInterface described = [] {
        QFile file(QStringLiteral(":/integration/FieldsMethod.idl"));
        if (!file.open(QIODevice::ReadOnly))
            throw InterfaceError("the backend canister's interface is missing from the build");
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return described;
}

// The pointer refers to an element of `methods` and is valid only while this interface lives and
// its list is unchanged; null means not declared.
const CanisterMethod* CanisterInterface::method(const QString& name) const
{
    for (const CanisterMethod& m : methods)
        if (m.name == name)
            return &m;
    return nullptr;
}

DelegationIdentity::DelegationIdentity(Ed25519KeyIdentity key, DelegationChain chain)
    : m_key(std::move(key))
    , m_chain(std::move(chain))
{
}

// Only a reference to `described` is kept, so it must outlive the actor. The static returned by
// fieldsMethod() does; a temporary would not.
CanisterActor::CanisterActor(std::shared_ptr<HttpAgent> agent, Principal canister, const CanisterInterface& described)
    : m_agent(std::move(agent))
    , m_canister(std::move(canister))
    , m_interface(described)
{
}

// The parameters are taken by value so that they live in the coroutine's frame while the call is
// suspended.
QCoro::Task<QByteArray> CanisterActor::call(QString method, QByteArray arg)
{
    const CanisterMethod* declared = m_interface.method(method);
    if (!declared)
        throw InterfaceError("the canister's interface has no method " + method.toStdString());
    // Update is the only kind of request made here, so query and composite query methods are
    // refused before the agent is used.
    if (declared->mode != CanisterMethod::Mode::update)
        throw InterfaceError("query calls are not supported: " + method.toStdString());
    co_return co_await m_agent->update(m_canister, method, arg);
}

QCoro::Task<Principal> CanisterActor::whoami()
{
    const QByteArray reply = co_await call(QStringLiteral("whoami"), candid::emptyArgs());
    co_return candid::decodePrincipalReply(reply);
}

} // namespace qn
