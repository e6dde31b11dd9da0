// Saves every page of a diary over and over, each time as the other of its
// two versions, until it is killed. Says "pronto" once the first round is
// under way.

#include "SaveLoop.h"
#include "storage/Page.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    for (int round = 0;; ++round) {
        for (int number = 1; number <= saveloop::Pages; ++number) {
            SavePage(path, saveloop::version(number, round % 2), number);
            if (round == 0 && number == 1) {
                std::fputs("pronto\n", stdout);
                std::fflush(stdout);
            }
        }
    }
}
