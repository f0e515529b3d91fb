/* Replays every file of a corpus directory through a fuzz entry point, so the
 * fuzz targets run as ordinary tests without libFuzzer. */
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    int files = 0;
    for (int a = 1; a < argc; a++) {
        DIR *d = opendir(argv[a]);
        if (!d) {
            fprintf(stderr, "no corpus directory %s\n", argv[a]);
            return 1;
        }
        while (struct dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::string path = std::string(argv[a]) + "/" + e->d_name;
            FILE *fh = fopen(path.c_str(), "rb");
            if (!fh)
                continue;
            std::vector<uint8_t> buf;
            int c;
            while ((c = fgetc(fh)) != EOF)
                buf.push_back((uint8_t)c);
            fclose(fh);
            LLVMFuzzerTestOneInput(buf.data(), buf.size());
            files++;
        }
        closedir(d);
    }
    printf("replayed %d inputs\n", files);
    return files ? 0 : 1;
}
