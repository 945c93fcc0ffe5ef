// SDL2 backend of the tools' ordinary window (display_window.h): a resizable
// window with a compatibility-profile OpenGL context, no multisampling, and
// the same event loop as the show's: the frame callback runs whenever no
// event is waiting.
#include "display.h"
#include "display_common.h"
#include "sdl_gl_attributes.h"
#include "sdl_window_common.h"
#include "display_window.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Opens one SDL window with an OpenGL context and then handles events and draws frames until
// something ends the process. runDisplay sets up the window and loops: handleEvent turns each
// event into a call through windowSetup or a request to quit, and deliverSize runs before each
// frame. The size that deliverSize records is also what mouse positions are flipped with, so it
// has to run before the first event is handled. All callbacks are made from runDisplay's thread,
// and runDisplay leaves through std::exit instead of returning.
Display display;
WindowSetup windowSetup;

namespace {

constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 720;

// Starts zeroed, so the first usable size always differs from the delivered one and reaches
// onResize before init runs.
struct SdlWindow {
    SDL_Window* window;
    SDL_GLContext glContext;
    int deliveredWidth; // the size onResize was last called with
    int deliveredHeight;
};

SdlWindow sdlWindow;

// The reason printed is SDL's last error, so call this straight after the SDL call that failed,
// before another one replaces it.
[[noreturn]] void fail(const std::string& what)
{
    reportDisplayFailure(what + ": " + SDL_GetError());
    std::exit(1);
}

// Maps by keycode, the character under the current layout, not by the key's place on the keyboard.
// Keys that WindowKey does not name become KEY_OTHER and are still delivered.
WindowKey windowKey(SDL_Keycode code)
{
    switch (code) {
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_UP: return KEY_UP;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_PAGEUP: return KEY_PAGE_UP;
    case SDLK_PAGEDOWN: return KEY_PAGE_DOWN;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_END: return KEY_END;
    case SDLK_0: return KEY_0;
    case SDLK_TAB: return KEY_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_ENTER;
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_DELETE: return KEY_DELETE;
    case SDLK_INSERT: return KEY_INSERT;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return KEY_MINUS;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return KEY_EQUALS;
    case SDLK_LEFTBRACKET: return KEY_LEFT_BRACKET;
    case SDLK_RIGHTBRACKET: return KEY_RIGHT_BRACKET;
    case SDLK_COMMA: return KEY_COMMA;
    case SDLK_PERIOD: return KEY_PERIOD;
    case SDLK_SEMICOLON:
    case SDLK_COLON: return KEY_SEMICOLON;
    case SDLK_SLASH: return KEY_SLASH;
    default:
        // SDL's digit and letter codes are consecutive ASCII, so an offset is enough: SDLK_3 -
        // SDLK_1 is 2, and KEY_1 + 2 is KEY_3. Zero has a case of its own because it precedes 1 in
        // ASCII but follows KEY_9 in WindowKey; reordering that enum breaks both ranges.
        if (code >= SDLK_1 && code <= SDLK_9)
            return WindowKey(KEY_1 + (code - SDLK_1));
        if (code >= SDLK_a && code <= SDLK_z)
            return WindowKey(KEY_A + (code - SDLK_a));
        return KEY_OTHER;
    }
}

// The modifiers come from the event, so they are those held when the key moved, even if the event
// waited in the queue.
KeyPress keyPress(const SDL_KeyboardEvent& key)
{
    return {windowKey(key.keysym.sym), (key.keysym.mod & KMOD_SHIFT) != 0, key.repeat != 0,
            (key.keysym.mod & KMOD_CTRL) != 0};
}

// SDL counts y down from the window's top; the tools count up from the bottom.
int upwardY(int y)
{
    // In a window 720 high, the top row 0 becomes 719 and the bottom row 719 becomes 0; without
    // the - 1 the top row would lie outside the drawable.
    return sdlWindow.deliveredHeight - 1 - y;
}

void deliverMouse(const SDL_Event& event)
{
    if (windowSetup.onMouse == nullptr)
        return;
    // Zeroed first, so the fields an action does not use reach the tool as 0.
    MouseEvent mouse = {};
    switch (event.type) {
    case SDL_MOUSEMOTION:
        mouse.action = MOUSE_MOVE;
        mouse.x = event.motion.x;
        mouse.y = upwardY(event.motion.y);
        mouse.dx = event.motion.xrel;
        // SDL's yrel grows downwards: a move 3 pixels down gives dy = -3.
        mouse.dy = -event.motion.yrel;
        mouse.leftHeld = (event.motion.state & SDL_BUTTON_LMASK) != 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouse.action = event.type == SDL_MOUSEBUTTONDOWN ? MOUSE_PRESS : MOUSE_RELEASE;
        // Buttons beyond these three are still delivered, with the number 0.
        mouse.button = event.button.button == SDL_BUTTON_LEFT    ? 1
                       : event.button.button == SDL_BUTTON_MIDDLE ? 2
                       : event.button.button == SDL_BUTTON_RIGHT  ? 3
                                                                  : 0;
        mouse.x = event.button.x;
        mouse.y = upwardY(event.button.y);
        break;
    case SDL_MOUSEWHEEL:
        mouse.action = MOUSE_WHEEL;
        // With reversed scrolling SDL flips the sign; flipping it back keeps positive as away from
        // the user.
        mouse.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        // The position is taken from SDL's current mouse state rather than from the wheel event,
        // then flipped like the others.
        SDL_GetMouseState(&mouse.x, &mouse.y);
        mouse.y = upwardY(mouse.y);
        break;
    default:
        return;
    }
    windowSetup.onMouse(mouse);
}

// Reads the drawable size into `display` and hands it to the tool when it
// changed since the last call.
void deliverSize()
{
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(sdlWindow.window, &width, &height);
    if (width < 1 || height < 1)
        return; // minimised: nothing to draw into
    // Past the check above, so `display` keeps its last usable size while the window is minimised.
    display.desktopWidth = width;
    display.desktopHeight = height;
    // Only the size at the time of the call counts: several resizes between two frames give one
    // onResize, and a size that changed and changed back gives none.
    if (width == sdlWindow.deliveredWidth && height == sdlWindow.deliveredHeight)
        return;
    sdlWindow.deliveredWidth = width;
    sdlWindow.deliveredHeight = height;
    if (windowSetup.onResize != nullptr)
        windowSetup.onResize(width, height);
}

// True when the event ends the program.
bool handleEvent(const SDL_Event& event)
{
    // Asked first, so an event that closes the window never reaches the tool's callbacks.
    if (closesWindow(event))
        return true;
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            return windowSetup.onEscape == nullptr || !windowSetup.onEscape();
        if (event.key.keysym.sym == SDLK_v && (event.key.keysym.mod & KMOD_CTRL) == 0) {
            toggleSwapInterval();
        } else if (windowSetup.onKey != nullptr) {
            windowSetup.onKey(keyPress(event.key));
        }
        return false;
    case SDL_KEYUP:
        if (windowSetup.onKeyUp != nullptr)
            windowSetup.onKeyUp(keyPress(event.key));
        return false;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        deliverMouse(event);
        return false;
    default:
        return false;
    }
}

} // namespace

void runDisplay(InitCallback init, FrameCallback frame)
{
    // Without this hint SDL would catch SIGINT and SIGTERM and turn them into quit events. It is
    // read during SDL_Init, so it has to be set before.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        fail("cannot open the display");
    // A window nobody can see would play the music unseen.
    refuseInvisibleDisplay();

    SDL_DisplayMode mode;
    display.desktopBitsPerPixel = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? int(SDL_BITSPERPIXEL(mode.format)) : 24;

    // SDL chooses the window's pixel format when it creates the window, so the attributes have to
    // be set by then.
    requestSdlGlAttributes(0);
    // Width and height fall back separately: 800 and 0 give 800 × 720.
    int width = windowSetup.width > 0 ? windowSetup.width : DEFAULT_WIDTH;
    int height = windowSetup.height > 0 ? windowSetup.height : DEFAULT_HEIGHT;
    sdlWindow.window = SDL_CreateWindow(windowSetup.title ? windowSetup.title : "", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (sdlWindow.window == nullptr)
        fail("cannot create a window");
    sdlWindow.glContext = SDL_GL_CreateContext(sdlWindow.window);
    if (sdlWindow.glContext == nullptr)
        fail("cannot create an OpenGL context on the window (asked for " + sdlGlRequestText(SHOW_DEPTH_BITS) + ")");
    watchWindow(sdlWindow.window);

    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(sdlWindow.window, &drawableWidth, &drawableHeight);
    // Falls back to the requested size, because deliverSize ignores an empty drawable: init then
    // finds at least 1 × 1 here in either case.
    display.desktopWidth = drawableWidth > 0 ? drawableWidth : width;
    display.desktopHeight = drawableHeight > 0 ? drawableHeight : height;
    setGlDefaults();
    display.generateMipmap = reinterpret_cast<GenerateMipmapProc>(SDL_GL_GetProcAddress("glGenerateMipmap"));
    // Paced by the display where the driver can; V turns it off.
    SDL_GL_SetSwapInterval(1);

    // Puts a cleared picture on the screen before init, however long that takes.
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(sdlWindow.window);

    deliverSize();
    if (init != nullptr)
        init();

    bool quit = false;
    while (!quit) {
        SDL_Event event;
        // One event is taken per pass and a frame is drawn only once the queue is empty, so a
        // burst of mouse moves costs one frame, not one each.
        if (SDL_PollEvent(&event)) {
            quit = handleEvent(event);
        } else {
            deliverSize();
            if (frame != nullptr)
                frame();
        }
        quit = quit || windowLost();
    }
    std::exit(0);
}

void presentFrame()
{
    // The loop has no sleep of its own; with the swap interval at 1, waiting here is what holds it
    // to the display's rate.
    SDL_GL_SwapWindow(sdlWindow.window);
}

void toggleSwapInterval()
{
    // Any interval other than 0 counts as on, so an adaptive -1 also goes to 0, and the next call
    // asks for 1.
    SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval() == 0 ? 1 : 0);
}
