#pragma once

#include <QLabel>

#include <array>

namespace borvik {

// A word-wrapping label that remembers its height for the last few widths it
// was asked about. QLabel lays its text out anew on every heightForWidth call,
// and a column of rows asks each of its labels many times in one layout pass
// (and again when a scroll bar comes or goes): with a page of rows that was
// most of the time a page took to open. The answers are kept only while
// everything QLabel's own measure reads stays the same; plain text only, any
// other label measures as QLabel does.
class WrapLabel : public QLabel {
public:
    explicit WrapLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    // What QLabel's measure of a plain text depends on, besides the width.
    struct Inputs {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = -1;
        int frame = 0;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::TextInteractionFlags interaction;
        int minimumWidth = 0;
        int maximumWidth = 0;
        bool wordWrap = false;
        bool operator==(const Inputs&) const = default;
    };
    struct Answer {
        int width = 0;
        int height = 0;
    };
    static constexpr int kRemembered = 4;

    Inputs inputs() const;
    void forget() const;

    mutable Inputs m_inputs;
    mutable std::array<Answer, kRemembered> m_answers{};
    mutable int m_count = 0;
    mutable int m_next = 0;
};

}  // namespace borvik
