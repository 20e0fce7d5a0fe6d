#include "automation.h"

#include "app/app.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "core/platform/web_engine.h"
#include "app/tray/node_tray.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointer>

namespace qn {

Automation* Automation::startIfRequested(QObject* parent)
{
    const QString path = qEnvironmentVariable("QUENLO_AUTOMATION_SOCKET");
    if (path.isEmpty())
        return nullptr;
    return new Automation(path, parent);
}

Automation::Automation(const QString& path, QObject* parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!m_server.listen(path))
        qWarning("automation: cannot listen on %s", qPrintable(path));
    connect(&m_server, &QLocalServer::newConnection, this, &Automation::onConnection);
}

void Automation::onConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            m_buffer += socket->readAll();
            qsizetype end = 0;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                const Json request = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
                if (request.is_discarded() || !request.is_object())
                    answer(socket, {{"ok", false}, {"error", "not a JSON object"}});
                else
                    handle(socket, request);
            }
        });
    }
}

void Automation::answer(QLocalSocket* socket, const Json& reply)
{
    socket->write(QByteArray::fromStdString(reply.dump()) + '\n');
    socket->flush();
}

QWidget* Automation::find(const QString& name)
{
    QWidget* hidden = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QList<QWidget*> found = top->objectName() == name ? QList<QWidget*>{top} : top->findChildren<QWidget*>(name);
        for (QWidget* w : found) {
            if (w->isVisible())
                return w;
            hidden = hidden ? hidden : w;
        }
    }
    return hidden;
}

void Automation::handle(QLocalSocket* socket, const Json& request)
{
    const std::string cmd = request.value("cmd", std::string());
    const QString name = QString::fromStdString(request.value("name", std::string()));
    if (cmd == "route") {
        Json reply = {{"ok", true}, {"overlay", LoadingOverlay::isShown()}, {"trayShown", NodeTray::instance() && NodeTray::instance()->isShown()}};
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* app = top->findChild<MyApp*>()) {
                Navigator* navigator = app->navigator();
                reply["depth"] = navigator->depth();
                reply["top"] = navigator->top() ? navigator->top()->objectName().toStdString() : std::string();
                reply["sheets"] = navigator->sheets().size();
                reply["windowVisible"] = top->isVisible();
            }
        }
        answer(socket, reply);
        return;
    }
    if (cmd == "close") {
        // As the window's close button does.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->findChild<MyApp*>())
                top->close();
        answer(socket, {{"ok", true}});
        return;
    }
    if (cmd == "quit") {
        // The tray menu's "Quit".
        answer(socket, {{"ok", true}});
        QCoreApplication::quit();
        return;
    }
    if (cmd == "resize") {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->findChild<MyApp*>())
                top->resize(request.value("w", 1440), request.value("h", 900));
        answer(socket, {{"ok", true}});
        return;
    }
    QWidget* widget = find(name);
    if (!widget) {
        answer(socket, {{"ok", false}, {"error", "no widget named " + name.toStdString()}});
        return;
    }
    if (cmd == "find") {
        QString text = widget->accessibleName();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            text = edit->text();
        answer(socket, {{"ok", true}, {"visible", widget->isVisible()}, {"text", text.toStdString()},
                        {"class", widget->metaObject()->className()}});
    } else if (cmd == "click") {
        // A button is clicked as a button: a page that has just appeared may not have laid it out
        // yet, and a press at the centre of an empty rectangle misses it.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->click();
            answer(socket, {{"ok", true}});
            return;
        }
        const QPointF centre = QRectF(widget->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QPointer<QWidget> alive(widget);
        if (alive)
            QApplication::sendEvent(widget, &release);
        answer(socket, {{"ok", true}});
    } else if (cmd == "type" || cmd == "key") {
        widget->setFocus(Qt::OtherFocusReason);
        if (cmd == "type") {
            for (const QChar c : QString::fromStdString(request.value("text", std::string()))) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(widget, &press);
            }
        } else {
            const std::string key = request.value("key", std::string());
            const int code = key == "Return" ? Qt::Key_Return : key == "Escape" ? Qt::Key_Escape : key == "Tab" ? Qt::Key_Tab : 0;
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
            QApplication::sendEvent(widget, &press);
        }
        answer(socket, {{"ok", true}});
    } else if (cmd == "js") {
        // A web view exists only once the engine is loaded.
        QPointer<QLocalSocket> target(socket);
        const bool ran = webEngine::isLoaded()
                         && webEngine::module().runScript(widget, QString::fromStdString(request.value("script", std::string())), [target](const QString& value) {
                                if (target)
                                    answer(target, {{"ok", true}, {"value", value.toStdString()}});
                            });
        if (!ran)
            answer(socket, {{"ok", false}, {"error", "not a web view"}});
    } else {
        answer(socket, {{"ok", false}, {"error", "unknown command " + cmd}});
    }
}

} // namespace qn
