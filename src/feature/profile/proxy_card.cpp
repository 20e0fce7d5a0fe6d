#include "feature/profile/proxy_card.h"

#include "core/async/spawn.h"
#include "core/env/app_env.h"
#include "core/network/proxy_config.h"
#include "core/platform/platform.h"
#include "core/storage/app_settings.h"
#include "core/storage/proxy_store.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/text_field.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qn {

namespace {

QString proxyCardText(const char* text) { return QCoreApplication::translate("Profile", text); }

// A field of the card: its hint, its name, left-aligned text in the body size.
TextField* proxyField(QWidget* parent, const QString& hint, const QString& name)
{
    auto* field = new TextField(hint, parent);
    field->setObjectName(name);
    field->lineEdit()->setObjectName(name + QStringLiteral("Edit"));
    field->lineEdit()->setAccessibleName(hint);
    field->lineEdit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->lineEdit()->setFont(urbanistRegular(TextSize::body).font());
    // The page's style sheet would give the edit a box of its own: the field draws the box.
    field->lineEdit()->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; selection-background-color: %1; selection-color: black; }")
                                         .arg(AppColors::css(AppColors::accentYellow)));
    field->setMinimumWidth(80);
    return field;
}

} // namespace

ProxyCard::ProxyCard(QWidget* parent)
    : Panel(AppColors::color(AppColors::panelBlack), Metrics::cardRadius, parent)
{
    setObjectName(QStringLiteral("proxyCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    column->setSpacing(Metrics::sectionGap);
    auto* top = new QHBoxLayout;
    top->setSpacing(Metrics::sectionGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Metrics::tightGap);
    texts->addWidget(new TextView(proxyCardText(QT_TRANSLATE_NOOP("Profile", "Proxy")), urbanistSemiBold(TextSize::subtitle), this));
    auto* note = new TextView(proxyCardText(QT_TRANSLATE_NOOP("Profile", "Every connection of the node goes this way. When the proxy fails, the node waits for it and never connects directly.")),
                              urbanistRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), this);
    note->setMaxLines(3);
    texts->addWidget(note);
    top->addLayout(texts, 1);
    const QString modeName = proxyCardText(QT_TRANSLATE_NOOP("Profile", "Proxy"));
    m_mode = new Dropdown({{proxyCardText(QT_TRANSLATE_NOOP("Profile", "System proxy")), static_cast<int>(ProxyMode::system)},
                           {proxyCardText(QT_TRANSLATE_NOOP("Profile", "No proxy")), static_cast<int>(ProxyMode::none)},
                           {proxyCardText(QT_TRANSLATE_NOOP("Profile", "HTTP(S) proxy")), static_cast<int>(ProxyMode::http)},
                           {proxyCardText(QT_TRANSLATE_NOOP("Profile", "SOCKS5 proxy")), static_cast<int>(ProxyMode::socks5)}},
                          [this](int mode) { showMode(static_cast<ProxyMode>(mode)); }, this);
    m_mode->setObjectName(QStringLiteral("proxyModeDropdown"));
    m_mode->setAccessibleName(modeName);
    top->addWidget(m_mode, 0, Qt::AlignTop);
    column->addLayout(top);

    m_manual = new QWidget(this);
    auto* fields = new QVBoxLayout(m_manual);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(Metrics::inlineGap);
    auto* address = new QHBoxLayout;
    address->setSpacing(Metrics::inlineGap);
    m_host = proxyField(m_manual, proxyCardText(QT_TRANSLATE_NOOP("Profile", "Host name or address")), QStringLiteral("proxyHost"));
    m_port = proxyField(m_manual, proxyCardText(QT_TRANSLATE_NOOP("Profile", "Port")), QStringLiteral("proxyPort"));
    m_port->lineEdit()->setValidator(new QIntValidator(1, 65535, m_port));
    address->addWidget(m_host, 3);
    address->addWidget(m_port, 1);
    fields->addLayout(address);
    auto* login = new QHBoxLayout;
    login->setSpacing(Metrics::inlineGap);
    m_user = proxyField(m_manual, proxyCardText(QT_TRANSLATE_NOOP("Profile", "User (optional)")), QStringLiteral("proxyUser"));
    m_password = proxyField(m_manual, proxyCardText(QT_TRANSLATE_NOOP("Profile", "Password (optional)")), QStringLiteral("proxyPassword"));
    m_password->lineEdit()->setEchoMode(QLineEdit::Password);
    login->addWidget(m_user, 1);
    login->addWidget(m_password, 1);
    fields->addLayout(login);
    column->addWidget(m_manual);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(Metrics::sectionGap);
    m_status = new TextView(QString(), urbanistRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), this);
    m_status->setObjectName(QStringLiteral("proxyStatus"));
    m_status->setMaxLines(3);
    foot->addWidget(m_status, 1);
    m_save = new DefaultButton(proxyCardText(QT_TRANSLATE_NOOP("Profile", "Save")),
                               {.textSize = TextSize::body,
                                .textColor = AppColors::color(AppColors::panelBlack),
                                .fillColor = AppColors::color(AppColors::accentYellow),
                                .borderColor = AppColors::color(AppColors::accentYellow),
                                .height = Metrics::compactControlHeight},
                               [this] { save(); }, this);
    m_save->setObjectName(QStringLiteral("proxySaveButton"));
    m_save->setFixedWidth(120);
    foot->addWidget(m_save, 0, Qt::AlignVCenter);
    column->addLayout(foot);

    // What is kept (the password from memory: the keychain gave it at start).
    const std::shared_ptr<const ProxyPlan> plan = ProxyConfig::current().plan();
    const ProxySettings& kept = plan->settings();
    m_mode->showValue(static_cast<int>(kept.mode));
    m_host->lineEdit()->setText(kept.host);
    m_port->lineEdit()->setText(kept.port > 0 ? QString::number(kept.port) : QString());
    m_user->lineEdit()->setText(kept.user);
    m_password->lineEdit()->setText(kept.password);
    m_manual->setVisible(kept.isManual());
    showInUse();
    connect(&ProxyConfig::current(), &ProxyConfig::changed, this, [this] { showInUse(); });
}

QLineEdit* ProxyCard::hostField() const { return m_host->lineEdit(); }
QLineEdit* ProxyCard::portField() const { return m_port->lineEdit(); }
QLineEdit* ProxyCard::userField() const { return m_user->lineEdit(); }
QLineEdit* ProxyCard::passwordField() const { return m_password->lineEdit(); }
QString ProxyCard::statusText() const { return m_status->text(); }

ProxySettings ProxyCard::entered() const
{
    ProxySettings s;
    s.mode = static_cast<ProxyMode>(m_mode->shownValue().value_or(static_cast<int>(ProxyMode::system)));
    s.host = m_host->lineEdit()->text().trimmed();
    s.port = m_port->lineEdit()->text().toInt();
    s.user = m_user->lineEdit()->text();
    s.password = m_password->lineEdit()->text();
    return s;
}

void ProxyCard::showMode(ProxyMode mode)
{
    m_manual->setVisible(mode == ProxyMode::http || mode == ProxyMode::socks5);
    if (m_manual->isVisible() && m_port->lineEdit()->text().isEmpty())
        m_port->lineEdit()->setText(mode == ProxyMode::socks5 ? QStringLiteral("1080") : QStringLiteral("3128"));
}

void ProxyCard::showInUse()
{
    const ProxyRoute route = ProxyConfig::current().routeFor(QUrl(appEnv().baseUrl()));
    m_status->setTextStyle(urbanistRegular(TextSize::caption, AppColors::color(route.kind == ProxyRoute::Kind::unusable ? AppColors::alertRed : AppColors::mutedGrey)));
    m_status->setText(proxyCardText(QT_TRANSLATE_NOOP("Profile", "In use: %1")).arg(route.describe()));
    m_status->setAccessibleName(m_status->text());
}

void ProxyCard::save()
{
    m_save->setEnabled(false);
    spawn([](QPointer<ProxyCard> self, ProxySettings settings) -> QCoro::Task<> {
        const std::expected<void, QString> saved = co_await ProxyStore::save(std::move(settings), Platform::settings(), *Platform::secureStore());
        if (!self)
            co_return;
        self->m_save->setEnabled(true);
        if (saved) {
            self->showInUse();
            co_return;
        }
        self->m_status->setTextStyle(urbanistRegular(TextSize::caption, AppColors::color(AppColors::alertRed)));
        self->m_status->setText(saved.error());
        self->m_status->setAccessibleName(saved.error());
    }(QPointer<ProxyCard>(this), entered()));
}

} // namespace qn
