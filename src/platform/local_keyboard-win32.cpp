#include "platform/local_keyboard-win32.h"

#include <atomic>

#include "door/failure.h"
#include "platform/cp437.h"

namespace doorman {

namespace {

// Mouse and window events stay as the console had them: they are no keys.
constexpr DWORD kCookedInput = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                               ENABLE_PROCESSED_INPUT |
                               ENABLE_VIRTUAL_TERMINAL_INPUT;

// How long the destructor waits for the reading thread to let go.
constexpr DWORD kReaderEndMs = 1000;
constexpr DWORD kCancelEveryMs = 50;

std::string ordinaryKey(wchar_t ch) {
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  return std::string(1, static_cast<char>(cp437Byte(ch).value_or('?')));
}

bool modifierOrLock(WORD vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_PAUSE:
      return true;
    default:
      return false;
  }
}

// The keys of the numeric keypad that make up an Alt code: its digits,
// with Num Lock on or off.
bool keypadDigit(WORD vk) {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
  switch (vk) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string pcKeyBytes(const KEY_EVENT_RECORD& key) {
  const WORD vk = key.wVirtualKeyCode;
  const wchar_t ch = key.uChar.UnicodeChar;
  if (!key.bKeyDown) {
    // An Alt code's character comes as Alt is let go.
    if (vk == VK_MENU && ch != 0) return ordinaryKey(ch);
    return {};
  }
  if (modifierOrLock(vk)) return {};
  const DWORD state = key.dwControlKeyState;
  if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
      (state & ENHANCED_KEY) == 0 && keypadDigit(vk)) {
    return {};
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF) return {};  // the second half of a pair
  if (ch != 0) return ordinaryKey(ch);
  if (vk == VK_ESCAPE) return "\x1b";  // some consoles leave its character out
  return std::string{'\0', static_cast<char>(key.wVirtualScanCode & 0xFF)};
}

// Reads one byte at a time, on a thread of its own, when asked. The
// thread holds its half of the state, so a thread that cannot be stopped
// (a read that does not give way) leaves nothing behind it to go wrong.
class LocalKeyboard::ByteReader {
 public:
  explicit ByteReader(HANDLE input) : state_(std::make_shared<State>(input)) {
    auto* held = new std::shared_ptr<State>(state_);
    thread_ = ::CreateThread(nullptr, 0, run, held, 0, nullptr);
    if (thread_ == nullptr) delete held;
  }

  ~ByteReader() {
    if (thread_ == nullptr) return;
    state_->quit = true;
    ::SetEvent(state_->wanted);
    // A read under way gives way to CancelSynchronousIo; one that has not
    // started yet when it is asked starts and is asked again.
    for (DWORD waited = 0; waited < kReaderEndMs; waited += kCancelEveryMs) {
      ::CancelSynchronousIo(thread_);
      if (::WaitForSingleObject(thread_, kCancelEveryMs) == WAIT_OBJECT_0) {
        break;
      }
    }
    ::CloseHandle(thread_);
  }

  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  bool started() const { return thread_ != nullptr; }

  // The next byte, or -1 at the end of the input. HostStop leaves the
  // read under way for the next call.
  int next(const StopSignal& stop) {
    if (!asked_) {
      ::SetEvent(state_->wanted);
      asked_ = true;
    }
    const HANDLE done = state_->done;
    waitFor(stop, &done, 1, -1);
    ::ResetEvent(state_->done);
    asked_ = false;
    return state_->result;
  }

 private:
  struct State {
    explicit State(HANDLE in)
        : input(in),
          wanted(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          done(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~State() {
      if (wanted != nullptr) ::CloseHandle(wanted);
      if (done != nullptr) ::CloseHandle(done);
    }
    const HANDLE input;
    const HANDLE wanted;  // auto-reset: read one more byte
    const HANDLE done;    // manual reset: `result` is there
    std::atomic<bool> quit{false};
    std::atomic<int> result{-1};
  };

  static DWORD WINAPI run(void* held) {
    const std::shared_ptr<State> state =
        std::move(*static_cast<std::shared_ptr<State>*>(held));
    delete static_cast<std::shared_ptr<State>*>(held);
    const bool pipe = ::GetFileType(state->input) == FILE_TYPE_PIPE;
    for (;;) {
      ::WaitForSingleObject(state->wanted, INFINITE);
      if (state->quit) return 0;
      int result = -1;
      for (;;) {
        unsigned char byte = 0;
        DWORD n = 0;
        const BOOL ok = ::ReadFile(state->input, &byte, 1, &n, nullptr);
        if (ok && n == 1) result = byte;
        // A pipe gives 0 bytes for a writer's empty write; its end is
        // ERROR_BROKEN_PIPE.
        if (!(ok && n == 0 && pipe) || state->quit) break;
      }
      if (state->quit) return 0;
      state->result = result;
      ::SetEvent(state->done);
      if (result < 0) return 0;
    }
  }

  std::shared_ptr<State> state_;
  HANDLE thread_ = nullptr;
  bool asked_ = false;
};

LocalKeyboard::LocalKeyboard(HANDLE handle, const StopSignal& stop)
    : handle_(handle), stop_(stop) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    ended_ = true;
    return;
  }
  if (!::GetConsoleMode(handle, &saved_)) return;
  console_ = true;
  restore_ = ::SetConsoleMode(handle, saved_ & ~kCookedInput) != 0;
}

LocalKeyboard::~LocalKeyboard() {
  reader_.reset();
  if (restore_) ::SetConsoleMode(handle_, saved_);
}

void LocalKeyboard::waitForKey() {
  if (ended_) throw InputEnded();
  if (console_) {
    waitForConsoleKey();
    return;
  }
  if (!reader_) reader_ = std::make_unique<ByteReader>(handle_);
  if (!reader_->started() || reader_->next(stop_) < 0) {
    ended_ = true;
    throw InputEnded();
  }
}

void LocalKeyboard::waitForConsoleKey() {
  for (;;) {
    if (repeatsLeft_ > 0) {
      --repeatsLeft_;
      return;
    }
    waitFor(stop_, &handle_, 1, -1);
    INPUT_RECORD record;
    DWORD n = 0;
    if (!::ReadConsoleInputW(handle_, &record, 1, &n)) {
      ended_ = true;  // the console is gone
      throw InputEnded();
    }
    if (n == 1 && record.EventType == KEY_EVENT &&
        !pcKeyBytes(record.Event.KeyEvent).empty()) {
      repeatsLeft_ = record.Event.KeyEvent.wRepeatCount;
      if (repeatsLeft_ == 0) repeatsLeft_ = 1;
    }
  }
}

}  // namespace doorman
