#pragma once

#include "core/network/address_policy.h"

#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QSet>

#include <functional>

class QWebEngineProfile;

namespace qn {

// What a sandboxed page tried and was refused: the address (or what was asked for), the rule, and
// whether it was the page's own document (its address, a redirect of it, a navigation of the window).
using RefusalHandler = std::function<void(const QUrl& address, const QString& rule, bool document)>;

// Rule texts of the refusals that are not about an address.
namespace sandboxRule {
inline constexpr const char* download = QT_TRANSLATE_NOOP("Reasons", "download not allowed");
inline constexpr const char* newWindow = QT_TRANSLATE_NOOP("Reasons", "new window not allowed");
inline constexpr const char* permission = QT_TRANSLATE_NOOP("Reasons", "permission not allowed");
inline constexpr const char* certificate = QT_TRANSLATE_NOOP("Reasons", "certificate error");
inline constexpr const char* authentication = QT_TRANSLATE_NOOP("Reasons", "sign-in prompt not allowed");
inline constexpr const char* fileChooser = QT_TRANSLATE_NOOP("Reasons", "file chooser not allowed");
} // namespace sandboxRule

// Checks every request of a profile's pages (documents, frames, sub-resources, workers,
// WebSockets) against the address policy, blocks what it refuses and tells the page whose
// document made the request. Service workers are not loaded at all.
class SandboxInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    SandboxInterceptor(const AddressPolicy& policy, QWebEngineProfile* profile);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const AddressPolicy& m_policy;
    QWebEngineProfile* m_profile;
};

// A page whose content is not ours: it navigates only where the policy allows, opens no windows,
// gets no permission, shows no dialog (script dialogs, sign-in prompts, file choosers,
// certificate questions: all refused without a word to the user) and reports what it was refused.
class SandboxedPage : public QWebEnginePage {
    Q_OBJECT
public:
    SandboxedPage(QWebEngineProfile* profile, const AddressPolicy& policy, QObject* parent);

    // Where refusals of this page go (none: they are only blocked).
    void setRefusalHandler(RefusalHandler handler);
    // Keeps the page's own documents where `within` says (none: wherever the policy allows): a
    // navigation of the window elsewhere, a redirect among them, is refused with `rule`.
    using DocumentScope = std::function<bool(const QUrl& address)>;
    void setDocumentScope(DocumentScope within, QString rule);
    // The origins ("scheme://host:port") of the documents the page has shown (the empty one aside).
    [[nodiscard]] const QSet<QString>& origins() const { return m_origins; }
    // Takes what the current document left in the page's own storage (its sessionStorage and the
    // window's name, which the next document of the same origin would find), then calls `done`
    // (at once when the page has no document of its own).
    void forgetSession(std::function<void()> done);
    // Leaves the page's document for an empty one, and its history with it (a page kept for the
    // next window): the one document outside the policy that only the app itself opens.
    void empty();
    // The settings every sandboxed page runs with.
    static void applySettings(QWebEngineSettings* settings);
    // A profile's share of the sandbox: every request of its pages checked (the engine asks the
    // profile before any page) and its downloads refused.
    static void sandboxProfile(QWebEngineProfile* profile, const AddressPolicy& policy);
    // Tells the sandboxed pages of `profile` showing `document` what was refused.
    static void reportToPagesOf(QWebEngineProfile* profile, const QUrl& document, const QUrl& address, const QString& rule, bool isDocument);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;

private:
    void refused(const QUrl& address, const QString& rule, bool document = false) const;

    const AddressPolicy& m_policy;
    RefusalHandler m_onRefused;
    DocumentScope m_scope;
    QString m_scopeRule;
    QSet<QString> m_origins;
    bool m_emptying = false;
};

} // namespace qn
