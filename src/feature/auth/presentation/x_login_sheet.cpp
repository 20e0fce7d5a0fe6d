#include "feature/auth/presentation/x_login_sheet.h"

#include "core/env/app_env.h"
#include "core/log/log.h"
#include "core/navigation/navigator.h"
#include "core/platform/web_engine.h"
#include "feature/widgets/default_snack_bar.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUrl>

#include <memory>

namespace qn {

QPointer<BottomSheet> openXLoginSheet(QWidget* context, const QString& url, std::function<void(const QString& callbackUrl)> onCallback,
                                      std::function<void()> onSignedIn)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        return nullptr;
    // The sheet the view is shown in, for the view's own requests to close it.
    auto sheet = std::make_shared<QPointer<BottomSheet>>();
    const auto close = [sheet] {
        if (*sheet)
            (*sheet)->close();
    };
    QWidget* webview = nullptr;
    try {
        webview = webEngine::module().createXSignInView(
            url,
            [close, onCallback = std::move(onCallback)](const QString& callbackUrl) {
                close();
                if (onCallback)
                    onCallback(callbackUrl);
            },
            close,
            [close, onSignedIn = std::move(onSignedIn)] {
                close();
                if (onSignedIn)
                    onSignedIn();
            },
            nullptr);
    } catch (const BrowserDataErasing& e) {
        Log::error(QString::fromStdString(e.what()));
        showSnackBar(context, QCoreApplication::translate("SignIn", "The sign-in page cannot be shown yet: the last account's browser data is still being erased. Try again in a moment."), true);
        return nullptr;
    } catch (const RendererSandboxUnavailable& e) {
        Log::error(QString::fromStdString(e.what()));
        showSnackBar(context, QCoreApplication::translate("SignIn", "The sign-in page cannot be shown: this computer cannot run the browser's sandbox."), true);
        return nullptr;
    } catch (const WebEngineUnavailable& e) {
        Log::error(QString::fromStdString(e.what()));
        showSnackBar(context, QCoreApplication::translate("SignIn", "The sign-in page cannot be shown: the web engine is missing. Reinstalling the app may help."), true);
        return nullptr;
    }
    *sheet = navigator->showBottomSheet(webview, {.heightFactor = 0.8});
    return *sheet;
}

QString xSessionRenewalAddress()
{
    const QString web = appEnv().twitterWebHost();
    // The flow's own token, as X's links to it carry one.
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
    return web + QStringLiteral("/i/flow/login?authenticity_token=%1&redirect_after_login=%2")
                     .arg(token, QString::fromLatin1(QUrl::toPercentEncoding(web + QStringLiteral("/home"))));
}

} // namespace qn
