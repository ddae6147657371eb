#pragma once

#include <functional>

class QWidget;

// Runs action on the next modal window once it is up (the test's exec() is blocking);
// a modal that the action leaves open is ended with -99 after a few seconds.
void WhenModal(std::function<void(QWidget* modal)> action);
