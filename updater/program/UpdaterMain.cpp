// The updater's entry.
#include <clocale>

#include "JUCEUpdaterApplication.h"

int main(int argc, char* argv[])
{
    std::setlocale(LC_NUMERIC, "C");
    return Tarvel::Updater::RunUpdaterProgram(argc, argv);
}
