#include "feature/widgets/default_snack_bar.h"

#include "core/async/clock.h"
#include "core/async/spawn.h"
#include "core/log/log.h"
#include "core/stack_trace.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/text_view.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <stdexcept>

namespace qn {

namespace {

constexpr int kPaddingH = 16;
constexpr int kPaddingV = 12;
constexpr int kBottom = 50;
constexpr int kRight = 24;

} // namespace

SnackBarToast::SnackBarToast(const QString& message, bool error, QWidget* window)
    : QWidget(window)
    , m_error(error)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(message);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPaddingH, kPaddingV, kPaddingH, kPaddingV);
    m_text = new TextView(message, urbanistBold(TextSize::body, AppColors::color(AppColors::panelBlack)), this);
    m_text->setObjectName(QStringLiteral("snackBarMessage"));
    m_text->setMaxLines(2);
    layout->addWidget(m_text);
    window->installEventFilter(this);
    place();
}

QString SnackBarToast::message() const { return m_text->text(); }

void SnackBarToast::setOpacity(qreal opacity)
{
    m_opacity = std::clamp<qreal>(opacity, 0, 1);
    TextStyle faded = m_text->textStyle();
    QColor c = AppColors::color(AppColors::panelBlack);
    c.setAlphaF(static_cast<float>(m_opacity));
    faded.color = c;
    m_text->setTextStyle(faded);
    update();
}

void SnackBarToast::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const int maxWidth = static_cast<int>(DefaultSnackBar::maxWidthFor(window->width()));
    const int natural = m_text->sizeHint().width() + 2 * kPaddingH;
    const int width = std::max(1, std::min(maxWidth, natural));
    const int height = m_text->heightForWidth(width - 2 * kPaddingH) + 2 * kPaddingV;
    setGeometry(window->width() - kRight - width, window->height() - kBottom - height, width, height);
}

bool SnackBarToast::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBarToast::paintEvent(QPaintEvent*)
{
    // The fade acts on the box here and on the text's colour (setOpacity).
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::chipRadius, Metrics::chipRadius);
    p.fillPath(path, AppColors::color(m_error ? AppColors::alertRed : AppColors::successGreen));
    p.setPen(QPen(AppColors::color(AppColors::panelBlack), 1));
    p.drawPath(path);
}

DefaultSnackBar& DefaultSnackBar::instance()
{
    static DefaultSnackBar bar;
    return bar;
}

qreal DefaultSnackBar::maxWidthFor(qreal windowWidth) { return windowWidth >= 400 ? 320.0 : windowWidth * 0.9; }

void DefaultSnackBar::showToastMsg(QWidget* context, bool error, const QString& message)
{
    try {
        if (!context)
            throw std::invalid_argument("no screen to show the notification on");
        QWidget* window = context->window();
        if (!window)
            throw std::invalid_argument("the screen has no window");
        m_queue.append(Item{window, message, error});
        if (!m_running)
            start();
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Failed on Show SnackBar ") + exceptionText(e), currentStackTrace());
    }
}

void DefaultSnackBar::start()
{
    m_running = true;
    spawn([](DefaultSnackBar* self, quint64 generation) -> QCoro::Task<> {
        while (generation == self->m_generation && !self->m_queue.isEmpty()) {
            const Item item = self->m_queue.takeFirst();
            if (!item.window)
                continue;
            auto* toast = new SnackBarToast(item.message, item.error, item.window);
            self->m_current = toast;
            toast->show();
            toast->raise();
            co_await Clock::current().sleep(kShown);
            for (int step = 1; step <= kFadeSteps && generation == self->m_generation; ++step) {
                co_await Clock::current().sleep(kFade / kFadeSteps);
                if (self->m_current)
                    self->m_current->setOpacity(1.0 - static_cast<qreal>(step) / kFadeSteps);
            }
            if (generation != self->m_generation)
                co_return;
            if (self->m_current)
                delete self->m_current.data();
        }
        if (generation == self->m_generation)
            self->m_running = false;
    }(this, m_generation));
}

void DefaultSnackBar::reset()
{
    ++m_generation;
    m_queue.clear();
    m_running = false;
    if (m_current)
        delete m_current.data();
}

void showSnackBar(QWidget* context, const QString& message, bool error) { DefaultSnackBar::instance().showToastMsg(context, error, message); }

} // namespace qn
