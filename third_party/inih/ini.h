/* The part of inih's interface the game uses (see ini.c). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ini_handler)(void* user, char const* section, char const* name, char const* value);

/* Calls `handler` for each name and value; 0 when every line was read, else the number of
 * the first line that could not be (or whose handler returned 0). */
int ini_parse_string(char const* string, ini_handler handler, void* user);

#ifdef __cplusplus
}
#endif
