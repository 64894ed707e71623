// The database engine's start, step 4 of the start-up.
//
// The engine is built into the program, so there is nothing to load; what it needs from the
// machine is a working file layer. The start proves it the way the engine will use it: it creates
// a scratch file of its own in the user's temporary folder through the engine's file layer (an
// exclusive new file), writes to it, reads it back through a mapping, flushes it, and deletes it.
// That is also the folder where a database engine keeps its work files, so a machine that fails
// here cannot run the engine.
#pragma once

#include <string>

// True when the engine can run. Otherwise false, with `why` (cp1251) saying what failed, in the
// engine's own words.
bool StartDatabaseEngine(std::string* why);
