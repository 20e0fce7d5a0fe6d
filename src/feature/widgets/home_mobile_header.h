#pragma once

#include "feature/app/data/twitter_entity.h"

#include <QWidget>

#include <optional>

namespace qn {

class RoundedImage;

// The narrow layout's header: the short logo on the left; on the right the account's picture (which
// opens the profile) in the normal form, or a close button (which pops the page) in the close form.
class HomeMobileHeader final : public QWidget {
    Q_OBJECT
public:
    enum class Form { normal, close };

    HomeMobileHeader(Form form, std::optional<TwitterEntity> twitter = std::nullopt, QWidget* parent = nullptr);

    void setTwitter(const TwitterEntity& twitter);

private:
    RoundedImage* m_avatar = nullptr;
};

} // namespace qn
