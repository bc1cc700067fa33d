#pragma once

#include <functional>

namespace quarvel {

class Form;

// Runs the program: makes the application, shows the start-up form made by
// `startUpForm`, dispatches events until End or until no window is open, and
// returns the exit status.
int RunProgram(int& argc, char** argv, const std::function<Form&()>& startUpForm);

// What RunProgram does before the event loop: shows the start-up form, which
// also owns the error boxes. Tests call it under their own application.
void StartUp(Form& startUpForm);

// Closes every window and ends the program with status 0; no handler of the
// program runs afterwards.
void End();
bool HasEnded();

}  // namespace quarvel
