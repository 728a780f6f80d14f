#pragma once

#include <functional>

class TForm1;

// The program's entry: the single-instance guard, the application, the main
// window and the hidden GIF-to-video converter, the message loop and the
// close-down. `shown`, when given, is called once the main window is shown
// (a bench driver uses it to run a job as a user would); the program itself
// passes nothing.
int RunProgram(int &argc, char **argv, const std::function<void(TForm1 &)> &shown = {});
