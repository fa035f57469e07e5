// The log view: a multi-line EDIT that wraps at its width and scrolls vertically. Appends go
// in at the end without rewriting what is there; the user's edits go back to the control.

#include <algorithm>
#include <optional>
#include <string>

#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowPeer.h"

namespace ui::win32 {

namespace {

class MemoPeer final : public WindowPeer {
 public:
  explicit MemoPeer(Memo& memo) : WindowPeer(memo), memo_(memo) {
    CreateChild(L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
                WS_EX_CLIENTEDGE);
    // The default limit would silently cut a long log.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
  }

  void TextChanged() override {
    const Own own(*this);
    WindowPeer::TextChanged();
    SendMessageW(Handle(), EM_SETMODIFY, FALSE, 0);
    caretInView_ = false;
    leftAt_.reset();
  }

  void TextAppended(std::size_t from) override {
    const Own own(*this);
    const std::wstring added = Widen(std::string_view(memo_.Text()).substr(from));
    const auto end = static_cast<DWORD>(GetWindowTextLengthW(Handle()));
    Select(end, end);
    SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    SendMessageW(Handle(), EM_SETMODIFY, FALSE, 0);
    caretInView_ = false;
    leftAt_.reset();
  }

  // The start and the length come one at a time, and often to where they already are: only
  // what the window lacks is sent, since each selection or scroll may be a round trip to the
  // display server. When nothing has reached the window since the peer left it at this very
  // selection, as between the refreshes of a counting card, nothing is asked of it either.
  void SelectionChanged() override {
    const Own own(*this);
    const Selection wanted{WideOffset(memo_.Text(), memo_.SelStart()),
                           WideOffset(memo_.Text(), memo_.SelStart() + memo_.SelLength())};
    if (leftAt_ && leftAt_->start == wanted.start && leftAt_->end == wanted.end) return;
    // The window keeps a selection within its text.
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(Handle()));
    Select(static_cast<DWORD>(std::min(wanted.start, length)),
           static_cast<DWORD>(std::min(wanted.end, length)));
    if (!caretInView_) {
      SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
      caretInView_ = true;
    }
    leftAt_ = wanted;
  }

 protected:
  bool OnNotify(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) override {
    if (message != WM_COMMAND || HIWORD(wParam) != EN_CHANGE) return false;
    if (!owning_) memo_.UserEdit(WindowText());
    result = 0;
    return true;
  }

  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // Anything else that reaches the window (the user, a resize) may move its view.
    if (!owning_) {
      caretInView_ = false;
      leftAt_.reset();
    }
    // Tab moves on to the next control rather than staying here, and tabbing in leaves the
    // selection alone instead of selecting the whole log. Escape goes to the dialog manager
    // too, which does nothing with it here: an edit in a dialog answers it by closing its
    // parent, the window.
    if (message != WM_GETDLGCODE) return false;
    result = CallOriginal(message, wParam, lParam) & ~DLGC_HASSETSEL;
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key != nullptr && key->message == WM_KEYDOWN &&
        (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
      // NOLINTNEXTLINE(misc-redundant-expression): the system gives two of these one bit
      result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
    return true;
  }

 private:
  // While the peer changes the window itself, the window's messages and notifications are its
  // own.
  class Own {
   public:
    explicit Own(MemoPeer& peer) : peer_(peer) { peer_.owning_ = true; }
    ~Own() { peer_.owning_ = false; }
    Own(const Own&) = delete;
    Own& operator=(const Own&) = delete;

   private:
    MemoPeer& peer_;
  };

  // Unless the window has this selection already.
  void Select(DWORD start, DWORD end) {
    DWORD shownStart = 0;
    DWORD shownEnd = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&shownStart),
                 reinterpret_cast<LPARAM>(&shownEnd));
    if (shownStart == start && shownEnd == end) return;
    SendMessageW(Handle(), EM_SETSEL, start, static_cast<LPARAM>(end));
    caretInView_ = false;
  }

  std::string WindowText() const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
  }

  struct Selection {
    std::size_t start;
    std::size_t end;
  };

  Memo& memo_;
  bool owning_ = false;
  // The selection the peer asked for last, while nothing else has reached the window since.
  std::optional<Selection> leftAt_;
  // Scrolled to the caret by the peer, and nothing has reached the window since.
  bool caretInView_ = false;
};

}  // namespace

}  // namespace ui::win32

namespace ui {

std::unique_ptr<ControlPeer> CreatePeer(Memo& memo) {
  return std::make_unique<win32::MemoPeer>(memo);
}

}  // namespace ui
