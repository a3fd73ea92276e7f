// The desktop's gamepads through SDL's game controller subsystem: a thread of their own takes the
// subsystem up, then reads every attached controller about 120 times a second and posts what padStep gives into the key queue, as
// the window's key events do. SDL's own event queue is left out (its controller events are
// switched off): the state is read directly, so nothing piles up unread.
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "keyboard/gamepad_map.h"
#include "keyboard/key_post.h"
#include "keyboard/sdl/gamepad_sdl_library.h"

namespace brask {
namespace {

using pads::SdlPadLibrary;

constexpr auto pollInterval = std::chrono::milliseconds(8);

struct SdlButton {
    SDL_GameControllerButton button;
    PadInput input;
};
constexpr std::array<SdlButton, 8> sdlButtons{{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadInput::dpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadInput::dpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadInput::dpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadInput::dpadRight},
    {SDL_CONTROLLER_BUTTON_A, PadInput::south},
    {SDL_CONTROLLER_BUTTON_B, PadInput::east},
    {SDL_CONTROLLER_BUTTON_START, PadInput::start},
    {SDL_CONTROLLER_BUTTON_BACK, PadInput::select},
}};

class SdlGamepads {
public:
    explicit SdlGamepads(const SdlPadLibrary& sdl) : sdl_(sdl), thread_([this] { run(); }) {}
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;
    // Wakes the thread from its wait at once, so that the game's end is not held up by it.
    ~SdlGamepads() {
        {
            std::scoped_lock guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void run() {
        // Here rather than on the game's thread: taking up the subsystem costs some milliseconds
        // (udev, the controller database) that the game's start-up need not wait for.
        sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Without a window of SDL's own it cannot tell whether the game has the focus: pads are
        // read whatever window is in front, as the game is usually the one played.
        sdl_.SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (sdl_.InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // e.g. SDL built without it
        sdl_.JoystickEventState(SDL_IGNORE);
        sdl_.GameControllerEventState(SDL_IGNORE);
        PadRepeat repeat;
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            sdl_.GameControllerUpdate();
            takeUpControllers();
            const auto now = std::chrono::steady_clock::now();
            const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
            for (KeyCode key : padStep(repeat, heldInputs(), nowMs)) postKey(key);
            std::unique_lock guard(lock_);
            if (wake_.wait_for(guard, pollInterval, [this] { return stopping_; })) break;
        }
        for (SDL_GameController* controller : open_) sdl_.GameControllerClose(controller);
        sdl_.QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Lets go of pads pulled out and opens every game controller not open yet.
    void takeUpControllers() {
        std::erase_if(open_, [this](SDL_GameController* controller) {
            if (sdl_.GameControllerGetAttached(controller)) return false;
            sdl_.GameControllerClose(controller);
            return true;
        });
        const int count = sdl_.NumJoysticks();
        for (int device = 0; device < count; ++device) {
            if (!sdl_.IsGameController(device) || isOpen(sdl_.JoystickGetDeviceInstanceID(device))) continue;
            if (SDL_GameController* controller = sdl_.GameControllerOpen(device)) open_.push_back(controller);
        }
    }

    bool isOpen(SDL_JoystickID id) const {
        for (SDL_GameController* controller : open_) {
            if (sdl_.JoystickInstanceID(sdl_.GameControllerGetJoystick(controller)) == id) return true;
        }
        return false;
    }

    // Every open pad's controls together: two pads act as one.
    PadInputs heldInputs() const {
        PadInputs inputs = 0;
        for (SDL_GameController* controller : open_) {
            for (const SdlButton& button : sdlButtons) {
                if (sdl_.GameControllerGetButton(controller, button.button) != 0) inputs |= padBit(button.input);
            }
            const double x = sdl_.GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0;
            const double y = sdl_.GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0;
            inputs |= stickInputs(x, y);
        }
        return inputs;
    }

    const SdlPadLibrary& sdl_;
    std::vector<SDL_GameController*> open_;  // the poll thread's alone
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by lock_
    std::thread thread_;  // last: starts once everything above is in place
};

SdlGamepads* running = nullptr;  // the game's thread's

}  // namespace

void startGamepads() {
    const SdlPadLibrary* sdl = pads::sdlPads();
    if (running == nullptr && sdl != nullptr) running = new SdlGamepads(*sdl);
}

void stopGamepads() {
    delete running;
    running = nullptr;
}

}  // namespace brask
