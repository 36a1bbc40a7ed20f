/* A stand-in for inih's ini_parse_string, for the browser build only, used when Debian's
 * libinih source cannot be fetched: the same reading as inih 55 built with its defaults
 * (';' and '#' comments, inline ';' comments after a space, indented continuation lines,
 * "name = value" or "name: value", the number of the first bad line returned). */
#include "ini.h"

#include <ctype.h>
#include <string.h>

enum { max_line = 200, max_section = 50, max_name = 50 };

static char* rstrip(char* s) {
    char* p = s + strlen(s);
    while (p > s && isspace((unsigned char)(*--p)))
        *p = '\0';
    return s;
}

static char* lskip(char const* s) {
    while (*s && isspace((unsigned char)(*s)))
        s++;
    return (char*)s;
}

/* The first of `chars` (or, with chars null, the end), or an inline comment's ';'. */
static char* find_chars_or_comment(char const* s, char const* chars) {
    int was_space = 0;
    while (*s && (!chars || !strchr(chars, *s)) && !(was_space && *s == ';')) {
        was_space = isspace((unsigned char)(*s));
        s++;
    }
    return (char*)s;
}

static void copy(char* to, char const* from, size_t size) {
    strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

int ini_parse_string(char const* string, ini_handler handler, void* user) {
    char line[max_line];
    char section[max_section] = "";
    char prev_name[max_name] = "";
    int lineno = 0;
    int error = 0;
    char const* next = string;
    while (*next) {
        /* A line of at most max_line - 1 characters, as inih's reader takes them. */
        size_t length = 0;
        while (length < max_line - 1 && next[length] && next[length] != '\n')
            length++;
        if (length < max_line - 1 && next[length] == '\n')
            length++;
        memcpy(line, next, length);
        line[length] = '\0';
        next += length;
        lineno++;

        char* start = line;
        if (lineno == 1 && (unsigned char)start[0] == 0xEF && (unsigned char)start[1] == 0xBB &&
            (unsigned char)start[2] == 0xBF)
            start += 3;
        start = lskip(rstrip(start));
        if (*start == ';' || *start == '#') {
            /* a comment */
        } else if (*prev_name && *start && start > line) {
            if (!handler(user, section, prev_name, start) && !error)
                error = lineno;
        } else if (*start == '[') {
            char* end = find_chars_or_comment(start + 1, "]");
            if (*end == ']') {
                *end = '\0';
                copy(section, start + 1, sizeof section);
                *prev_name = '\0';
            } else if (!error) {
                error = lineno;
            }
        } else if (*start) {
            char* end = find_chars_or_comment(start, "=:");
            if (*end == '=' || *end == ':') {
                *end = '\0';
                char* name = rstrip(start);
                char* value = end + 1;
                end = find_chars_or_comment(value, NULL);
                if (*end)
                    *end = '\0';
                value = lskip(value);
                rstrip(value);
                copy(prev_name, name, sizeof prev_name);
                if (!handler(user, section, name, value) && !error)
                    error = lineno;
            } else if (!error) {
                error = lineno;
            }
        }
    }
    return error;
}
