// The program: a full-screen window that runs the show until its end,
// Escape or a right click.
#include "display.h"
#include "show.h"

int main()
{
    runDisplay(startShow, frameStep);
}
