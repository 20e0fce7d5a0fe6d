#include "core/navigation/navigator.h"

#include <QHash>

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qn {

namespace {

bool& animations()
{
    static bool enabled = true;
    return enabled;
}

constexpr int kSheetRadius = 24;
constexpr const char* kEscapeButton = "quenloEscapeButton";
constexpr int kHandleArea = 0;

} // namespace

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    // One Escape for the whole window (a shortcut of each sheet beside it would make the key
    // ambiguous); a web view inside a sheet gets the same.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { (void)closeTop(); });
}

bool Navigator::closeTop()
{
    if (const QList<BottomSheet*> open = sheets(); !open.isEmpty()) {
        if (!open.last()->options().dismissible)
            return false;
        open.last()->close();
        return true;
    }
    QWidget* page = depth() > 1 ? top() : nullptr;
    if (!page)
        return false;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        if (button->property(kEscapeButton).toBool() && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

void Navigator::markEscapeButton(QAbstractButton* button) { button->setProperty(kEscapeButton, true); }

Navigator::~Navigator() = default;

void Navigator::setAnimationsEnabled(bool enabled) { animations() = enabled; }

bool Navigator::animationsEnabled() { return animations(); }

Navigator* Navigator::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
        if (auto* sheet = qobject_cast<const BottomSheet*>(w); sheet && sheet->navigator())
            return sheet->navigator();
    }
    if (context && context->window())
        return context->window()->findChild<Navigator*>();
    return nullptr;
}

void Navigator::setRoot(QWidget* page)
{
    if (!m_routes.isEmpty()) {
        if (QWidget* old = m_routes.first(); old && old != page)
            old->deleteLater();
        m_routes.removeFirst();
    }
    page->setParent(this);
    page->setGeometry(rect());
    m_routes.prepend(page);
    showTop();
    emit routesChanged();
}

QWidget* Navigator::root() const { return m_routes.isEmpty() ? nullptr : m_routes.first().data(); }

namespace {

QHash<QString, Navigator::PageFactory>& routes()
{
    static QHash<QString, Navigator::PageFactory> table;
    return table;
}

} // namespace

void Navigator::defineRoute(const QString& name, PageFactory factory) { routes().insert(name, std::move(factory)); }

bool Navigator::pushRoute(const QWidget* context, const QString& name)
{
    Navigator* navigator = of(context);
    const PageFactory factory = routes().value(name);
    if (!navigator || !factory)
        return false;
    navigator->push(factory());
    return true;
}

void Navigator::push(QWidget* page)
{
    page->setParent(this);
    page->setGeometry(rect());
    m_routes.append(page);
    showTop();
    for (const QPointer<BottomSheet>& sheet : m_sheets)
        if (sheet)
            sheet->raise();
    if (animations() && width() > 0) {
        // Slide in from a little to the right.
        auto* slide = new QVariantAnimation(page);
        slide->setStartValue(width() / 8);
        slide->setEndValue(0);
        slide->setDuration(200);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<QWidget> guard(page);
        connect(slide, &QVariantAnimation::valueChanged, page, [this, guard](const QVariant& v) {
            if (guard)
                guard->move(v.toInt(), 0);
            Q_UNUSED(this);
        });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit routesChanged();
}

void Navigator::pop()
{
    for (int i = static_cast<int>(m_sheets.size()) - 1; i >= 0; --i) {
        if (m_sheets[i] && !m_sheets[i]->isClosing()) {
            m_sheets[i]->close();
            return;
        }
    }
    if (m_routes.size() > 1)
        removeRouteAt(static_cast<int>(m_routes.size()) - 1);
}

void Navigator::popRoute(QWidget* page)
{
    const int index = static_cast<int>(m_routes.indexOf(page));
    if (index <= 0)
        return;
    for (const QPointer<BottomSheet>& sheet : QList<QPointer<BottomSheet>>(m_sheets))
        if (sheet)
            sheet->close();
    while (m_routes.size() > index)
        removeRouteAt(static_cast<int>(m_routes.size()) - 1);
}

void Navigator::popToFirst()
{
    for (const QPointer<BottomSheet>& sheet : QList<QPointer<BottomSheet>>(m_sheets))
        if (sheet)
            sheet->close();
    while (m_routes.size() > 1)
        removeRouteAt(static_cast<int>(m_routes.size()) - 1);
}

void Navigator::removeRouteAt(int index)
{
    QPointer<QWidget> page = m_routes.takeAt(index);
    if (page) {
        page->hide();
        page->deleteLater();
    }
    showTop();
    emit routesChanged();
}

QWidget* Navigator::top() const
{
    for (int i = static_cast<int>(m_routes.size()) - 1; i >= 0; --i)
        if (m_routes[i])
            return m_routes[i];
    return nullptr;
}

bool Navigator::contains(const QWidget* page) const
{
    for (const QPointer<QWidget>& route : m_routes)
        if (route == page)
            return true;
    return false;
}

void Navigator::showTop()
{
    m_routes.removeAll(QPointer<QWidget>());
    for (int i = 0; i < m_routes.size(); ++i) {
        QWidget* route = m_routes[i];
        const bool isTop = i == m_routes.size() - 1;
        if (isTop) {
            route->setGeometry(rect());
            route->show();
            route->raise();
        } else {
            route->hide();
        }
    }
    if (QWidget* current = top(); current && m_sheets.isEmpty()) {
        // Keyboard focus follows the page on top.
        if (!current->isAncestorOf(QApplication::focusWidget()))
            current->setFocus(Qt::OtherFocusReason);
    }
}

BottomSheet* Navigator::showBottomSheet(QWidget* content, const SheetOptions& options)
{
    auto* sheet = new BottomSheet(content, options, this);
    m_sheets.append(sheet);
    sheet->setGeometry(rect());
    sheet->show();
    sheet->raise();
    sheet->setFocus(Qt::OtherFocusReason);
    content->setFocus(Qt::OtherFocusReason);
    return sheet;
}

QList<BottomSheet*> Navigator::sheets() const
{
    QList<BottomSheet*> open;
    for (const QPointer<BottomSheet>& sheet : m_sheets)
        if (sheet && !sheet->isClosing())
            open.append(sheet);
    return open;
}

void Navigator::sheetClosed(BottomSheet* sheet)
{
    m_sheets.removeAll(QPointer<BottomSheet>(sheet));
    m_sheets.removeAll(QPointer<BottomSheet>());
    if (m_sheets.isEmpty())
        showTop();
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    for (const QPointer<QWidget>& route : m_routes)
        if (route)
            route->setGeometry(rect());
    for (const QPointer<BottomSheet>& sheet : m_sheets)
        if (sheet)
            sheet->setGeometry(rect());
    QWidget::resizeEvent(event);
}

BottomSheet::BottomSheet(QWidget* content, SheetOptions options, Navigator* navigator)
    : QWidget(navigator)
    , m_content(content)
    , m_options(std::move(options))
    , m_navigator(navigator)
{
    setObjectName(QStringLiteral("bottomSheet"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    content->setParent(this);
    content->show();
    if (animations()) {
        m_slide = 1;
        auto* slide = new QVariantAnimation(this);
        slide->setStartValue(1.0);
        slide->setEndValue(0.0);
        slide->setDuration(220);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_slide = static_cast<int>(v.toReal() * 400);
            layoutPanel();
            update();
        });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void BottomSheet::close()
{
    if (m_closing)
        return;
    m_closing = true;
    hide();
    if (m_navigator)
        m_navigator->sheetClosed(this);
    emit closed();
    deleteLater();
}

void BottomSheet::layoutPanel()
{
    const int available = height();
    const int width = std::min(this->width(), m_options.maxWidth);
    int contentHeight = 0;
    if (m_options.heightFactor > 0) {
        contentHeight = static_cast<int>(available * m_options.heightFactor);
    } else {
        contentHeight = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
        contentHeight = std::min(contentHeight, static_cast<int>(available * 0.9));
    }
    const int panelHeight = contentHeight + kHandleArea;
    m_panel = QRect((this->width() - width) / 2, available - panelHeight + std::min(m_slide, panelHeight), width, panelHeight);
    m_content->setGeometry(m_panel.adjusted(0, kHandleArea, 0, 0));
}

void BottomSheet::resizeEvent(QResizeEvent* event)
{
    layoutPanel();
    QWidget::resizeEvent(event);
}

void BottomSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
    QPainterPath path;
    path.addRoundedRect(QRectF(m_panel).adjusted(0, 0, 0, kSheetRadius), kSheetRadius, kSheetRadius);
    p.setClipRect(m_panel);
    p.fillPath(path, m_options.background);
}

void BottomSheet::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_options.dismissible && !m_panel.contains(event->position().toPoint()))
        close();
}

void BottomSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_options.dismissible) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qn
