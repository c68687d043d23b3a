// The standard library reports its own failures (a string grown past its
// limit, a position out of range...) through the functions below. The
// runtime's versions throw std::length_error and its kin, whose messages live
// in the library's old reference-counted string: linking them brings that
// string, its exception classes and what they call, some 90 KiB. Defined
// here, the library's versions are left out when linking statically. They
// throw the same messages in a small type of our own; what catches them
// catches std::exception (Guarded), so the same text reaches the error box.
// Memory and type failures keep their standard types, which are small.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryFailure : public std::exception {
public:
    // `format` as the library writes it: "%zu" and "%s" take the next
    // argument, "%%" is a percent sign. Longer texts are cut.
    LibraryFailure(const char* format, std::va_list arguments) noexcept
    {
        for (const char* f = format; *f && length_ < Capacity; ++f) {
            if (f[0] == '%' && f[1] == 'z' && f[2] == 'u') {
                AppendNumber(va_arg(arguments, std::size_t));
                f += 2;
            } else if (f[0] == '%' && f[1] == 's') {
                for (const char* s = va_arg(arguments, const char*); *s; ++s) Append(*s);
                ++f;
            } else if (f[0] == '%' && f[1] == '%') {
                Append('%');
                ++f;
            } else {
                Append(*f);
            }
        }
        text_[length_] = '\0';
    }

    const char* what() const noexcept override { return text_; }

private:
    static constexpr std::size_t Capacity = 255;

    void Append(char c) noexcept
    {
        if (length_ < Capacity) text_[length_++] = c;
    }

    void AppendNumber(std::size_t number) noexcept
    {
        char digits[24];
        int count = 0;
        do digits[count++] = static_cast<char>('0' + number % 10);
        while ((number /= 10) != 0);
        while (count > 0) Append(digits[--count]);
    }

    char text_[Capacity + 1]{};
    std::size_t length_ = 0;
};

[[noreturn]] void ThrowFailure(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    LibraryFailure failure(format, arguments);
    va_end(arguments);
    throw failure;
}

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }

// Messages without arguments: a "%" in them stays as it is.
void __throw_logic_error(const char* message) { ThrowFailure("%s", message); }
void __throw_domain_error(const char* message) { ThrowFailure("%s", message); }
void __throw_invalid_argument(const char* message) { ThrowFailure("%s", message); }
void __throw_length_error(const char* message) { ThrowFailure("%s", message); }
void __throw_out_of_range(const char* message) { ThrowFailure("%s", message); }
void __throw_runtime_error(const char* message) { ThrowFailure("%s", message); }
void __throw_range_error(const char* message) { ThrowFailure("%s", message); }
void __throw_overflow_error(const char* message) { ThrowFailure("%s", message); }
void __throw_underflow_error(const char* message) { ThrowFailure("%s", message); }

void __throw_out_of_range_fmt(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    LibraryFailure failure(format, arguments);
    va_end(arguments);
    throw failure;
}

}  // namespace std
