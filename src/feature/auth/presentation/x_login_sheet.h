#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace qn {

class BottomSheet;

// The X login sheet: X's sign-in pages in a bottom sheet (0.8 of the height) of the navigator that
// shows `context`, in the browser profile that keeps the X session. It closes itself when the user
// cancels on X's login page, when the application's callback address comes (handed to
// `onCallback`) and when the user has signed in on X's login flow (then `onSignedIn` runs). Null,
// after telling the user, when the web engine is missing.
QPointer<BottomSheet> openXLoginSheet(QWidget* context, const QString& url, std::function<void(const QString& callbackUrl)> onCallback,
                                      std::function<void()> onSignedIn = {});

// X's login flow for a browser whose X session has ended, going back to X's home page once signed
// in; no new account link is made.
[[nodiscard]] QString xSessionRenewalAddress();

} // namespace qn
