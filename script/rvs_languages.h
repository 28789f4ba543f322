#pragma once
// The four built-in script languages: PascalScript, C++Script, BasicScript and
// JScript, whose grammars (script/grammars/*.xml) are embedded in the library.
// Called once at start-up (and by test fixtures); registering again replaces.
void RegisterBuiltInLanguages();
