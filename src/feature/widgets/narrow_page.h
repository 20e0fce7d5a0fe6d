#pragma once

#include "feature/app/data/twitter_entity.h"
#include "feature/widgets/home_mobile_header.h"
#include "feature/widgets/scroll_column.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"
#include "theme/textstyle.h"

#include <QVBoxLayout>

#include <optional>

namespace qn {

// The frame every page of the narrow layout opens with, laid out on the page: one scrolling column
// with the page padding, the narrow header at its top, the gap under it and, when the page has one,
// its title. The page adds its parts to column() below that.
class NarrowPage final {
public:
    struct Options {
        // The close form on a pushed page; the normal form (with the account's picture) on the home.
        HomeMobileHeader::Form form = HomeMobileHeader::Form::close;
        std::optional<TwitterEntity> twitter = std::nullopt;
        QString title = QString(); // none: the page starts under the gap
    };

    NarrowPage(QWidget* page, const Options& options)
    {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        const int padding = Metrics::pagePadding;
        m_scroll = new ScrollColumn(QMargins(padding, padding, padding, padding), page);
        layout->addWidget(m_scroll);
        m_header = new HomeMobileHeader(options.form, options.twitter, body());
        column()->addWidget(m_header);
        column()->addSpacing(Metrics::blockGap);
        if (!options.title.isEmpty())
            column()->addWidget(new TextView(options.title, urbanistRegular(TextSize::title), body()));
    }

    [[nodiscard]] ScrollColumn* scroll() const { return m_scroll; }
    [[nodiscard]] HomeMobileHeader* header() const { return m_header; }
    // Where the page's parts go, and their parent.
    [[nodiscard]] QVBoxLayout* column() const { return m_scroll->column(); }
    [[nodiscard]] QWidget* body() const { return m_scroll->body(); }

private:
    ScrollColumn* m_scroll;
    HomeMobileHeader* m_header;
};

} // namespace qn
