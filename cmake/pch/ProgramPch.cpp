// The host of the programs' precompiled header: nothing to run.
int main()
{
    return 0;
}
