#pragma once

#include <QWidget>

namespace qn {

// The profile page of the narrow layout.
class ProfilePage final : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePage(QWidget* parent = nullptr);
    static void push(QWidget* context);
};

} // namespace qn
