// The keyboard installer's run: start-up banner and opening of the target, loading the
// installation area into the command table, the loop between the command list and the
// question whether to install or quit, the checks before writing, the write-back, the end.
#pragma once

#include <string_view>

#include "shortstr.h"

// Banner, opening of the target (Fatal when it cannot be opened), the search buffer,
// BlankLine.
void InitInstaller(std::string_view name, std::string_view version);
// The whole interactive run; returns when the user quit or the area was written.
void RunInstaller();
// Closes the target and resets the screen.
void CloseInstaller();
// Clears the screen and draws the title line on row 1.
void ShowInstallingLine();
// Shows the prompt at the cursor and gives the first key, upper-cased, that is accepted.
// Each code read counts on its own: an extended key's scan code may be an answer.
char PromptKey(std::string_view prompt, std::string_view accepted);
