// The host of the libraries' precompiled header: nothing of its own.
namespace
{
[[maybe_unused]] constexpr int kNothing = 0;
}
