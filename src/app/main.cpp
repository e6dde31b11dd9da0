#include "app/Application.h"
#include "app/SingleInstance.h"

int main(int argc, char *argv[])
{
    return RunOmbrivo(argc, argv, SingleInstance::claim);
}
