// The program's entry point lives in the framework, as the application object
// (a global of the program) is all a program provides.
#include "WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return AfxWinMain(instance);
}
