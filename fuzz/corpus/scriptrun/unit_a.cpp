int u;
void FromA() { u = 1; }
{}
