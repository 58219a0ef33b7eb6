// Notices of worker threads that must keep working (the receive and ping
// threads): the text goes to the status log and, as every box text does, to
// the main log, and a box shows it on the GUI thread while the worker goes on.
#pragma once

#include <string_view>

void PostWorkerNotice(std::string_view text, std::string_view caption);
