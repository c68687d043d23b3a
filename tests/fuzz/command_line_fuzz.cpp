// The command-line splitter on an input held in a buffer of exactly its size,
// so that AddressSanitizer stops any read past it.
#include <memory>

#include "fuzz_input.hpp"
#include "update/locator.hpp"

using tervalon::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto exact = std::make_unique<char[]>(size);
    std::copy(data, data + size, exact.get());
    const std::string_view commandLine(exact.get(), size);
    const std::vector<std::string> arguments = tervalon::update::CommandLineArguments(commandLine);

    std::size_t total = 0;
    for (const std::string& argument : arguments) {
        Require(!argument.empty(), "no empty argument", commandLine);
        Require(argument.find('"') == std::string::npos, "quotes are never part of an argument", argument);
        Require(argument.find('\0') == std::string::npos, "nothing after a NUL is read", argument);
        total += argument.size();
    }
    Require(total <= size, "the arguments come from the input", commandLine);
    // Splitting the arguments joined again, each quoted, gives them back.
    std::string joined = "update.exe";
    for (const std::string& argument : arguments) joined += " \"" + argument + "\"";
    Require(tervalon::update::CommandLineArguments(joined) == arguments, "quoted arguments split back", joined);
    return 0;
}
