// A program that does nothing; built with and without the version stamp.
int main()
{
    return 0;
}
