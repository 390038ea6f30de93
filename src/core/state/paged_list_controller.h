#pragma once

#include "core/state/provider.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace borvik {

/**
 * A long list's holder value, loaded a page at a time. It follows the live
 * query of its window; loadMore() opens the next, larger window beside it
 * and switches over when that window's first result arrives, so the shown
 * rows only ever grow and a view over them keeps its selection and scroll
 * position.
 *
 * What it pages over is given by its parameters, so it knows no table:
 * - Page, the value: `more` (rows exist below the last one) and `lastKey()`
 *   (the optional key of its last row);
 * - Window, what a query is opened for: `Window{}` is the first page and
 *   `Window{.through = key}` every row down to `key` and a page more;
 * - Feed, a live query: a QObject with the signals `updated()` (value()
 *   holds the new result) and `failed()` (error() holds why), which stops
 *   when destroyed. The data layer's watches are such feeds.
 *
 * @code
 *   using DebtListController = PagedListController<DebtPage, ListWindow, Watch<DebtPage>>;
 *   controller->start([repository](const ListWindow& window) { return repository->watchDebts({}, {}, window); });
 *   if (nearTheEnd) controller->loadMore();
 * @endcode
 */
template <class Page, class Window, class Feed>
class PagedListController : public AsyncController<Page> {
public:
    using Open = std::function<std::unique_ptr<Feed>(const Window&)>;

    // Follows the first page of `open`'s query.
    void start(Open open) {
        m_open = std::move(open);
        m_next.reset();
        m_current = follow(m_open(Window{}));
    }
    // Stops both queries; the value stays as it is.
    void stop() {
        m_current.reset();
        m_next.reset();
    }
    // Asks for the page after the loaded rows, when the value says there is
    // one; nothing while a page is on its way.
    void loadMore() {
        const auto& state = this->state();
        if (!m_open || !m_current || m_next || !state.hasValue() || !state.value()->more) return;
        const auto last = state.value()->lastKey();
        if (!last) return;
        m_next = follow(m_open(Window{.through = last}));
    }
    bool isLoadingMore() const { return bool(m_next); }

private:
    std::unique_ptr<Feed> follow(std::unique_ptr<Feed> feed) {
        Feed* source = feed.get();
        QObject::connect(source, &Feed::updated, this, [this, source] {
            // The larger window replaces the smaller one with its first result.
            if (m_next.get() == source) m_current = std::move(m_next);
            if (m_current.get() == source) this->setValue(source->value());
        });
        QObject::connect(source, &Feed::failed, this, [this, source] {
            this->setState(AsyncValue<Page>::failure(source->error(), this->state().value()));
        });
        return feed;
    }

    Open m_open;
    std::unique_ptr<Feed> m_current;
    std::unique_ptr<Feed> m_next;
};

}  // namespace borvik
