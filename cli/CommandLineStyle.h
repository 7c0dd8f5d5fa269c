#pragma once

// Windows' command lines also ask for help with "/?".
enum class CommandLineStyle { Posix, Windows };
