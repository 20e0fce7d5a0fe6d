#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qn {

class BottomSheet;

struct SheetOptions {
    // Height of the content as a share of the height available to the sheet; 0: the content's own.
    qreal heightFactor = 0;
    // Whether a tap outside the sheet or Escape closes it.
    bool dismissible = true;
    QColor background = Qt::white;
    int maxWidth = 640;
};

// The window's navigation: a stack of full-window routes (the first one is the root and stays) and
// modal bottom sheets above them. Screens reach it with Navigator::of(widget) and only call it.
// A route or sheet that leaves the stack is deleted.
class Navigator final : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that `context` is shown in (its nearest ancestor, else the one of its window).
    [[nodiscard]] static Navigator* of(const QWidget* context);

    // Makes `page` the first route, replacing (and deleting) the previous one.
    void setRoot(QWidget* page);
    [[nodiscard]] QWidget* root() const;
    // Shows `page` as a new full-window route above the others; the navigator owns it.
    void push(QWidget* page);
    // Pages that code below the frame opens by name (a shared control opening the profile page):
    // whoever composes the screens says how each is made.
    using PageFactory = std::function<QWidget*()>;
    static void defineRoute(const QString& name, PageFactory factory);
    // Pushes the page of `name` in the navigator of `context`; false when there is none or the
    // name is not defined.
    static bool pushRoute(const QWidget* context, const QString& name);
    // Closes the top sheet when one is open, else removes the top route (never the root).
    void pop();
    // Removes `page` and every route above it (and every sheet).
    void popRoute(QWidget* page);
    // Closes every sheet and removes every route above the root.
    void popToFirst();
    // What Escape does, wherever the keyboard's focus is in the window: closes the top sheet (when
    // it may be dismissed), else presses the top page's close button (see markEscapeButton).
    // False when there was nothing to close.
    bool closeTop();
    // Makes `button` the one Escape presses while its page is on top (a page's close button).
    static void markEscapeButton(QAbstractButton* button);

    [[nodiscard]] int depth() const { return static_cast<int>(m_routes.size()); }
    [[nodiscard]] QWidget* top() const;
    [[nodiscard]] bool contains(const QWidget* page) const;

    // Opens `content` in a modal sheet from the bottom of the window; the sheet owns the content.
    BottomSheet* showBottomSheet(QWidget* content, const SheetOptions& options = {});
    [[nodiscard]] QList<BottomSheet*> sheets() const;

    // Transitions (slide-ins) are for people; tests and screenshots turn them off.
    static void setAnimationsEnabled(bool enabled);
    [[nodiscard]] static bool animationsEnabled();

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class BottomSheet;
    void removeRouteAt(int index);
    void sheetClosed(BottomSheet* sheet);
    void showTop();

    QList<QPointer<QWidget>> m_routes;
    QList<QPointer<BottomSheet>> m_sheets;
};

// A modal sheet: a dimmed scrim over the window and a panel with rounded top corners along the
// bottom edge holding the content.
class BottomSheet final : public QWidget {
    Q_OBJECT
public:
    BottomSheet(QWidget* content, SheetOptions options, Navigator* navigator);

    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] Navigator* navigator() const { return m_navigator; }
    [[nodiscard]] const SheetOptions& options() const { return m_options; }
    [[nodiscard]] QRect panelGeometry() const { return m_panel; }
    [[nodiscard]] bool isClosing() const { return m_closing; }
    // Closes the sheet (once) and deletes it on a later turn.
    void close();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanel();

    QWidget* m_content;
    SheetOptions m_options;
    QPointer<Navigator> m_navigator;
    QRect m_panel;
    int m_slide = 0; // pixels the panel is still below its place (slide-in)
    bool m_closing = false;
};

} // namespace qn
