// What the windows share: text between the program's bytes and Qt's strings,
// controls made with their names, and where a window goes when it is shown
// the first time. Included by the
// window sources only.
#pragma once

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QString>
#include <QUtf8StringView>
#include <QWidget>
#include <algorithm>
#include <initializer_list>
#include <string>

namespace wintext {

// The bytes as UTF-8, every one of them: a NUL byte is kept, not an end.
inline QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// Bytes from a server or a file need not be UTF-8: bytes that are not are
// shown as Latin-1, one character each.
inline QString Shown(const char* data, std::size_t size) {
    const qsizetype n = static_cast<qsizetype>(size);
    if (QUtf8StringView(data, n).isValidUtf8()) return QString::fromUtf8(data, n);
    return QString::fromLatin1(data, n);
}
inline QString Shown(const std::string& s) { return Shown(s.data(), s.size()); }

// A text made of parts of different origins (a path of Latin-1 folders and
// UTF-8 names, a name quoted in a program's UTF-8 message): each run of
// non-ASCII bytes between ASCII characters is shown as Shown shows it, so a
// part that is not UTF-8 leaves the UTF-8 of the others as it is.
inline QString ShownParts(const std::string& s) {
    if (QUtf8StringView(s.data(), static_cast<qsizetype>(s.size())).isValidUtf8()) return Q(s);
    QString out;
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t end = at;
        const bool ascii = static_cast<unsigned char>(s[at]) < 0x80;
        while (end < s.size() && (static_cast<unsigned char>(s[end]) < 0x80) == ascii) ++end;
        out += Shown(s.data() + at, end - at);
        at = end;
    }
    return out;
}

// The bytes of a field's text after an edit: Latin-1 again when the field
// showed bytes `was` that are not UTF-8 and the text still is Latin-1, else
// UTF-8.
inline std::string Typed(const QString& text, const std::string& was) {
    const bool latin1 =
        !QUtf8StringView(was.data(), static_cast<qsizetype>(was.size())).isValidUtf8() &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    return latin1 ? text.toLatin1().toStdString() : S(text);
}

// The control, named for the tests and the window's own lookups.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// A named push button, with its hint when it has one.
inline QPushButton* Button(QWidget* parent, const char* name, const char* caption,
                           const char* hint = nullptr) {
    auto* b = Named(new QPushButton(caption, parent), name);
    if (hint) b->setToolTip(hint);
    return b;
}

// Tab goes through the controls in the order given (the form's reading
// order, top to bottom and left to right).
inline void TabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* before = nullptr;
    for (QWidget* control : controls) {
        if (before) QWidget::setTabOrder(before, control);
        before = control;
    }
}

// F1 anywhere in the window presses the help button `help` gives, as the
// Qt convention has it.
template <class HelpButton>
void HelpKey(QWidget* window, HelpButton help) {
    auto* key = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(key, &QShortcut::activated, window, [help] {
        if (QAbstractButton* button = help(); button && button->isEnabled()) button->click();
    });
}

// On the first show only (`placed` remembers it): the window's frame is
// centred on the primary screen's free area. Later shows keep the place the
// window has, wherever the user moved it.
inline void CentreOnFirstShow(QWidget* window, bool& placed) {
    if (placed) return;
    placed = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

// The top left corner for a frame of `size` beside the frame `other` within
// `area`: right of it, else left, else below, else above, the first side
// with room. Without room on any side, the place in the area that covers the
// least of `other`.
inline QPoint BesidePlace(const QSize& size, const QRect& other, const QRect& area) {
    const int w = size.width();
    const int h = size.height();
    auto inX = [&](int x) { return std::max(area.left(), std::min(x, area.right() + 1 - w)); };
    auto inY = [&](int y) { return std::max(area.top(), std::min(y, area.bottom() + 1 - h)); };
    // How much of `other` a frame at x (or y) covers along that axis.
    auto coverX = [&](int x) {
        return std::max(0, std::min(x + w, other.right() + 1) - std::max(x, other.left()));
    };
    auto coverY = [&](int y) {
        return std::max(0, std::min(y + h, other.bottom() + 1) - std::max(y, other.top()));
    };
    const QPoint sides[] = {
        {inX(other.right() + 1), inY(other.top())},
        {inX(other.left() - w), inY(other.top())},
        {inX(other.left()), inY(other.bottom() + 1)},
        {inX(other.left()), inY(other.top() - h)},
    };
    for (const QPoint& at : sides)
        if (coverX(at.x()) == 0 || coverY(at.y()) == 0) return at;
    // What is covered is the product of the two axes' parts: each axis on
    // its own takes the place that covers least, the nearer side first.
    auto least = [](std::initializer_list<int> places, auto cover) {
        int best = *places.begin();
        for (int at : places)
            if (cover(at) < cover(best)) best = at;
        return best;
    };
    const int x = least({inX(other.right() + 1), inX(other.left() - w), inX(area.right() + 1 - w),
                         inX(area.left())},
                        coverX);
    const int y = least({inY(other.top()), inY(other.bottom() + 1), inY(other.top() - h),
                         inY(area.bottom() + 1 - h), inY(area.top())},
                        coverY);
    return {x, y};
}

// The top left corner for a frame of `size` that leaves room for a frame of
// `partner` size on its right within `area`: the two side by side centred
// across the area when they fit, else the frame at the area's left edge;
// centred from top to bottom.
inline QPoint PairPlace(const QSize& size, const QSize& partner, const QRect& area) {
    const int both = size.width() + partner.width();
    const int x = both <= area.width() ? area.left() + (area.width() - both) / 2 : area.left();
    const int y = area.top() + std::max(0, (area.height() - size.height()) / 2);
    return {x, y};
}

// On the first show only (`placed` remembers it): the window goes where
// PairPlace puts it with `partner` (shown later beside it, its frame taken
// as its size hint with this window's frame margins) on the primary screen.
inline void PlaceForPartnerOnFirstShow(QWidget* window, const QWidget* partner, bool& placed) {
    if (placed) return;
    if (!partner) {
        CentreOnFirstShow(window, placed);
        return;
    }
    placed = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = window->frameGeometry();
        const QSize margins = frame.size() - window->size();
        const QSize other =
            (partner->isVisible() ? partner->size() : partner->sizeHint()) + margins;
        const QPoint at = PairPlace(frame.size(), other, screen->availableGeometry());
        window->move(window->pos() + (at - frame.topLeft()));
    }
}

// On the first show only (`placed` remembers it): the window goes beside
// `other` on the primary screen as BesidePlace says, or is centred when
// `other` is not shown. Later shows keep the window's place.
inline void PlaceBesideOnFirstShow(QWidget* window, const QWidget* other, bool& placed) {
    if (placed) return;
    if (!other || !other->isVisible()) {
        CentreOnFirstShow(window, placed);
        return;
    }
    placed = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = window->frameGeometry();
        const QPoint at =
            BesidePlace(frame.size(), other->frameGeometry(), screen->availableGeometry());
        window->move(window->pos() + (at - frame.topLeft()));
    }
}

}  // namespace wintext
