#pragma once

// The help of the option parser: with no topic or "-h" the short help; with
// "-h" and a section letter that section ("a": all of them, "h": the
// introduction), as plain text, or as HTML markup for the help pages when
// "html" follows the letter.
void usage(char const* program, char const* topic);
