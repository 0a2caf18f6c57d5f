// The sub-commands of xlsdump, each in its own file. Every command prints to
// standard output and returns the process exit status; errors go to standard
// error as one line.
#pragma once

#include <string>
#include <vector>

namespace xlsdump {

using Args = std::vector<std::string>;

int streams(const Args &args);  // --streams FILE
int copy(const Args &args);     // --copy IN OUT
int records(const Args &args);  // --records FILE
int sst(const Args &args);      // --sst FILE
int formulas(const Args &args); // --formulas FILE
int parse(const Args &args);    // --parse "=TEXT" [--sheets NAME,NAME,...]
int cells(const Args &args);    // --cells FILE
int layout(const Args &args);   // --layout FILE
int fill(const Args &args);     // --fill TEMPLATE OUT [--as FORMAT], commands on standard input

} // namespace xlsdump
