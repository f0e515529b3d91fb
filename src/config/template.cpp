/* Model templates: the .ini files of template/ applied over the current model. */
#include "config/template.h"
#include "config/modelfile.h"
#include "mixer_map.h"
#include "model.h"
#include "protocol/protocol.h"
#include "stdmixer.h"
#include "trims.h"

#define TEMPLATE_DIR "template"

int CONFIG_ReadTemplate(const char *filename)
{
    char path[40];
    tfp_snprintf(path, sizeof(path), "%s/%s", TEMPLATE_DIR, filename);
    /* a template that cannot be opened leaves the model as it was: the
     * partial clear below would otherwise take its mixers */
    if (!fexists(path)) {
        tfp_printf("Failed to parse Model file: %s\n", path);
        return 0;
    }
    MODEL_Clear(&Model, 0);
    int automap = 0;
    /* A bad line is reported, but the model has taken the rest of the file
     * by then: it is finished all the same (channel order, trim buttons,
     * standard mode), not left half applied with its channels unmapped. */
    int bad = CONFIG_ParseModelFile(path, &automap);
    if (bad)
        tfp_printf("Failed to parse Model file: %s\n", path);
    if (automap)
        RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    return !bad;
}

static int is_ini(const char *name)
{
    size_t len = strlen(name);
    return len > 4 && !strcasecmp(name + len - 4, ".ini");
}

/* A regular file of template/ (directories named *.ini do not count). */
static int is_file(const char *name)
{
    char path[40];
    tfp_snprintf(path, sizeof(path), "%s/%s", TEMPLATE_DIR, name);
    return fisfile(path);
}

int CONFIG_ReadTemplateByIndex(int n)
{
    if (!FS_OpenDir(TEMPLATE_DIR)) {
        tfp_printf("Failed to read dir 'template'\n");
        return 0;
    }
    char name[13];
    char found[13] = "";
    int count = 0;
    while (FS_ReadDir(name)) {
        if (!is_ini(name) || !is_file(name))
            continue;
        if (++count == n) {
            strlcpy(found, name, sizeof(found));
            break;
        }
    }
    FS_CloseDir();
    if (!found[0]) {
        tfp_printf("Failed to find template #%d\n", n);
        return 0;
    }
    return CONFIG_ReadTemplate(found);
}
