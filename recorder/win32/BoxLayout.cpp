#include "recorder/win32/BoxLayout.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace recorder::win32 {

namespace {

constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonPadding = 16;
// Below the text's last line, so that the field never needs to scroll for a pixel.
constexpr int kTextSpare = 4;

// Text in the box's font: unwrapped on the screen, wrapped by a field of the box's kind (the
// probe, which holds the text), which breaks lines where it does.
class Measure {
 public:
  Measure(HFONT font, HWND probe)
      : probe_(probe), screen_(GetDC(nullptr)), old_(SelectObject(screen_, font)) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen_, &metrics);
    lineHeight_ = metrics.tmHeight;
  }
  ~Measure() {
    SelectObject(screen_, old_);
    ReleaseDC(nullptr, screen_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  int LineHeight() const { return lineHeight_; }
  // Its longest line's width, unwrapped.
  int Width(const std::wstring& text) const {
    RECT bounds{0, 0, 0, 0};
    DrawTextW(screen_, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    return bounds.right - bounds.left;
  }
  // The probe's text's height in a field `width` wide, without a scroll bar.
  int Height(int width) const {
    SetWindowPos(probe_, nullptr, 0, 0, width, lineHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
    return static_cast<int>(SendMessageW(probe_, EM_GETLINECOUNT, 0, 0)) * lineHeight_;
  }

 private:
  HWND probe_;
  HDC screen_;
  HGDIOBJ old_;
  int lineHeight_ = 0;
};

RECT WorkArea(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// The panel's log: its largest multi-line field.
struct LogSearch {
  RECT found{};
  LONG area = 0;
};

BOOL CALLBACK LookAtChild(HWND child, LPARAM search) {
  auto& log = *reinterpret_cast<LogSearch*>(search);
  wchar_t className[16] = {};
  GetClassNameW(child, className, 16);
  if (IsWindowVisible(child) && _wcsicmp(className, L"Edit") == 0 &&
      (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE) != 0) {
    RECT place;
    GetWindowRect(child, &place);
    const LONG area = (place.right - place.left) * (place.bottom - place.top);
    if (area > log.area) log = {place, area};
  }
  return TRUE;
}

std::optional<RECT> LogOf(HWND panel) {
  LogSearch search;
  EnumChildWindows(panel, &LookAtChild, reinterpret_cast<LPARAM>(&search));
  if (search.area == 0) return std::nullopt;
  return search.found;
}

// A room for the box, and which of its edges the box keeps to when it is smaller: the one
// nearest to the panel.
struct Room {
  RECT area;
  bool toRight = false;   // of the room, the box left of the panel
  bool toBottom = false;  // of the room, the box above the panel
};

// The box as it fits a room.
struct Fit {
  SIZE size{};
  int textWidth = 0;
  int textHeight = 0;
  bool scrolls = false;
  double shown = 0;  // of its text's height
};

class Layout {
 public:
  Layout(HWND owner, const std::wstring& text, HFONT font, HWND probe,
         std::span<const BoxButton> buttons)
      : measure_(font, probe), icon_(GetSystemMetrics(SM_CXICON)) {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, kBoxStyle, FALSE, BoxExStyle(owner));
    frame_ = {frame.right - frame.left, frame.bottom - frame.top};
    int row = -kGap;
    for (const BoxButton& button : buttons) {
      buttonWidths_.push_back(
          std::max(kButtonWidth, measure_.Width(button.label) + kButtonPadding));
      row += buttonWidths_.back() + kGap;
    }
    textLeft_ = kMargin + icon_ + kMargin;
    narrowest_ = std::max(kMargin + row + kMargin - textLeft_ - kMargin, 8 * LineHeight());
    // With a scroll bar's width to spare, so that the longest line never wraps.
    wanted_ = measure_.Width(text) + GetSystemMetrics(SM_CXVSCROLL) + 2 * kBoxTextMargin;
  }

  std::optional<Fit> In(const RECT& room) const {
    const int widest = room.right - room.left - frame_.cx - textLeft_ - kMargin;
    const int tallest = room.bottom - room.top - frame_.cy - 3 * kMargin - kButtonHeight;
    if (widest < narrowest_ || tallest < LineHeight() + kTextSpare) return std::nullopt;
    Fit fit;
    fit.textWidth = std::clamp(wanted_, narrowest_, widest);
    // Without a scroll bar, as it shows when all of it fits; with one, it scrolls anyway.
    const int needed = measure_.Height(fit.textWidth) + kTextSpare;
    fit.textHeight = std::min(needed, tallest);
    fit.scrolls = needed > tallest;
    fit.shown = static_cast<double>(fit.textHeight) / needed;
    fit.size = {
        frame_.cx + textLeft_ + fit.textWidth + kMargin,
        frame_.cy + kMargin + std::max(fit.textHeight, icon_) + kMargin + kButtonHeight + kMargin};
    return fit;
  }

  BoxLayout At(POINT at, const Fit& fit) const {
    BoxLayout layout;
    layout.frame = {at.x, at.y, at.x + fit.size.cx, at.y + fit.size.cy};
    layout.icon = {kMargin, kMargin, kMargin + icon_, kMargin + icon_};
    layout.text = {textLeft_, kMargin, textLeft_ + fit.textWidth, kMargin + fit.textHeight};
    layout.textScrolls = fit.scrolls;
    const int top = kMargin + std::max(fit.textHeight, icon_) + kMargin;
    int right = textLeft_ + fit.textWidth;
    layout.buttons.resize(buttonWidths_.size());
    for (std::size_t i = buttonWidths_.size(); i-- > 0;) {
      layout.buttons[i] = {right - buttonWidths_[i], top, right, top + kButtonHeight};
      right -= buttonWidths_[i] + kGap;
    }
    return layout;
  }

  // Its smallest, where no room is large enough: it scrolls.
  Fit Smallest() const {
    const int needed = measure_.Height(narrowest_) + kTextSpare;
    const int textHeight = LineHeight() + kTextSpare;
    return {{frame_.cx + textLeft_ + narrowest_ + kMargin,
             frame_.cy + kMargin + std::max(textHeight, icon_) + kMargin + kButtonHeight + kMargin},
            narrowest_,
            textHeight,
            needed > textHeight,
            0};
  }

 private:
  int LineHeight() const { return measure_.LineHeight(); }

  Measure measure_;
  int icon_;
  SIZE frame_{};
  std::vector<int> buttonWidths_;
  int textLeft_ = 0;
  int narrowest_ = 0;
  int wanted_ = 0;
};

// The rooms beside the panel, in the order they are preferred, then its log's.
std::vector<Room> RoomsBeside(HWND panel, const RECT& work) {
  RECT place;
  GetWindowRect(panel, &place);
  std::vector<Room> rooms = {
      {{place.right + kGap, work.top, work.right, work.bottom}},
      {{work.left, place.bottom + kGap, work.right, work.bottom}},
      {{work.left, work.top, place.left - kGap, work.bottom}, true},
      {{work.left, work.top, work.right, place.top - kGap}, false, true},
  };
  // Over the log, and below it as far as the screen goes: nothing else of the panel is there.
  if (const std::optional<RECT> log = LogOf(panel)) {
    rooms.push_back({{std::max(log->left, work.left), std::max(log->top, work.top),
                      std::min(log->right, work.right), work.bottom}});
  }
  return rooms;
}

// Where a box of `size` goes in `room`: at its edge nearest to the panel, level with the panel's
// edge where the room lets it.
POINT PlaceIn(const Room& room, SIZE size, const RECT& panel) {
  const RECT& area = room.area;
  const LONG x = room.toRight ? area.right - size.cx : std::max(area.left, panel.left);
  const LONG y = room.toBottom ? area.bottom - size.cy : std::max(area.top, panel.top);
  return {std::clamp(x, area.left, std::max(area.left, area.right - size.cx)),
          std::clamp(y, area.top, std::max(area.top, area.bottom - size.cy))};
}

}  // namespace

DWORD BoxExStyle(HWND owner) {
  return WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | (owner != nullptr ? 0 : WS_EX_TOPMOST);
}

BoxLayout LayOutBox(HWND owner, const std::wstring& text, HFONT font, HWND probe,
                    std::span<const BoxButton> buttons) {
  const Layout layout(owner, text, font, probe, buttons);
  const RECT work = WorkArea(owner);
  if (owner == nullptr) {
    const Fit fit = layout.In(work).value_or(layout.Smallest());
    return layout.At({work.left + (work.right - work.left - fit.size.cx) / 2,
                      work.top + (work.bottom - work.top - fit.size.cy) / 2},
                     fit);
  }
  RECT panel;
  GetWindowRect(owner, &panel);
  // The first room where all of it shows, else the one where most of it does.
  std::optional<std::pair<Room, Fit>> best;
  for (const Room& room : RoomsBeside(owner, work)) {
    const std::optional<Fit> fit = layout.In(room.area);
    if (!fit) continue;
    if (!best || fit->shown > best->second.shown) best = {room, *fit};
    if (!fit->scrolls) break;
  }
  if (!best) {
    // No room beside the panel, as on a small screen: at the screen's bottom right, where the
    // log is, over the panel, as large as its text up to the screen's size, so that it is read.
    const Fit fit = layout.In(work).value_or(layout.Smallest());
    return layout.At({work.right - fit.size.cx, work.bottom - fit.size.cy}, fit);
  }
  return layout.At(PlaceIn(best->first, best->second.size, panel), best->second);
}

}  // namespace recorder::win32
