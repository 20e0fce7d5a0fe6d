#pragma once

#include "core/network/proxy_settings.h"
#include "feature/widgets/panel.h"

class QLineEdit;

namespace qn {

class DefaultButton;
class Dropdown;
class TextField;
class TextView;

// The proxy setting on the profile page: the system's, none, or an HTTP(S) or SOCKS5 proxy with
// host, port and an optional login. "Save" checks it, keeps it (the password in the keychain) and
// puts it in force for every connection; the card then says which proxy is in use.
class ProxyCard final : public Panel {
    Q_OBJECT
public:
    explicit ProxyCard(QWidget* parent = nullptr);

    [[nodiscard]] Dropdown* modeDropdown() const { return m_mode; }
    [[nodiscard]] QLineEdit* hostField() const;
    [[nodiscard]] QLineEdit* portField() const;
    [[nodiscard]] QLineEdit* userField() const;
    [[nodiscard]] QLineEdit* passwordField() const;
    [[nodiscard]] DefaultButton* saveButton() const { return m_save; }
    // What the card says after a save, or of the proxy in use.
    [[nodiscard]] QString statusText() const;

    // The setting the fields hold now.
    [[nodiscard]] ProxySettings entered() const;

private:
    void showMode(ProxyMode mode);
    void showInUse();
    void save();

    Dropdown* m_mode;
    QWidget* m_manual;
    TextField* m_host;
    TextField* m_port;
    TextField* m_user;
    TextField* m_password;
    DefaultButton* m_save;
    TextView* m_status;
};

} // namespace qn
